#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmorandCore/link/NotificationScheduling.hpp"

namespace VelmorandCore::test {

// A notification centre that records every call and answers permission questions when the
// test says: later by `answerPermission`, or inside the call once `answerAtOnce` is set.
class RecordingNotificationCenter final : public NotificationScheduling {
public:
    // Which posting forms this centre has; the others fall back to the interface's reductions.
    enum class Forms { all, offeringUndo, plain };

    struct Call {
        std::string name;
        std::string identifier;
        std::string title;
        std::string body;
        std::optional<Seconds> delay;
        std::optional<std::uint16_t> lockID;
        std::optional<bool> offersUndo;
        std::optional<FollowUpActions> actions;
        bool operator==(const Call&) const = default;
    };

    Forms forms = Forms::all;
    std::optional<NotificationPermission> answerAtOnce;
    std::vector<Call> calls;
    int permissionQuestions = 0;
    int permissionRequests = 0;

    void currentPermission(std::function<void(NotificationPermission)> completion) override {
        ++permissionQuestions;
        if (answerAtOnce) {
            completion(*answerAtOnce);
        } else {
            pendingAnswers_.push_back(std::move(completion));
        }
    }
    void requestPermission(std::function<void()> completion) override {
        ++permissionRequests;
        pendingRequests_.push_back(std::move(completion));
    }

    // Answers every question asked so far; questions asked meanwhile wait for the next call.
    void answerPermission(NotificationPermission permission) {
        for (auto& completion : std::exchange(pendingAnswers_, {})) completion(permission);
    }
    void finishRequests() {
        for (auto& completion : std::exchange(pendingRequests_, {})) completion();
    }
    bool hasPendingAnswers() const { return !pendingAnswers_.empty(); }

    void schedule(std::string_view identifier, std::string_view title, std::string_view body, Seconds delay) override {
        calls.push_back({"schedule", std::string(identifier), std::string(title), std::string(body), delay});
    }
    void cancelPending(std::string_view identifier) override {
        calls.push_back({"cancelPending", std::string(identifier)});
    }
    void removeDelivered(std::string_view identifier) override {
        calls.push_back({"removeDelivered", std::string(identifier)});
    }
    void post(std::string_view identifier, std::string_view title, std::string_view body,
              std::optional<std::uint16_t> lockID) override {
        calls.push_back({"post", std::string(identifier), std::string(title), std::string(body), std::nullopt, lockID});
    }
    void postOfferingUndo(std::string_view identifier, std::string_view title, std::string_view body,
                          bool offersUndo) override {
        if (forms == Forms::plain) return NotificationScheduling::postOfferingUndo(identifier, title, body, offersUndo);
        calls.push_back({"postOfferingUndo", std::string(identifier), std::string(title), std::string(body),
                         std::nullopt, std::nullopt, offersUndo});
    }
    void postFollowUp(std::string_view identifier, std::string_view title, std::string_view body,
                      FollowUpActions actions, std::optional<std::uint16_t> lockID) override {
        if (forms != Forms::all) {
            return NotificationScheduling::postFollowUp(identifier, title, body, actions, lockID);
        }
        calls.push_back({"postFollowUp", std::string(identifier), std::string(title), std::string(body), std::nullopt,
                         lockID, std::nullopt, actions});
    }

    // The names of the calls, in order, and then forgets them.
    std::vector<std::string> takeNames() {
        std::vector<std::string> names;
        for (const auto& call : calls) names.push_back(call.name);
        calls.clear();
        return names;
    }
    // The notifications shown at once (any posting form), in order.
    std::vector<Call> shown() const {
        std::vector<Call> out;
        for (const auto& call : calls) {
            if (call.name.starts_with("post")) out.push_back(call);
        }
        return out;
    }

private:
    std::vector<std::function<void(NotificationPermission)>> pendingAnswers_;
    std::vector<std::function<void()>> pendingRequests_;
};

}  // namespace VelmorandCore::test
