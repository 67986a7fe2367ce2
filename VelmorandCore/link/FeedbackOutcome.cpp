#include "VelmorandCore/link/FeedbackOutcome.hpp"

#include <array>
#include <string>

namespace VelmorandCore {
namespace {

constexpr std::array<std::string_view, 12> names{
    "thanks",     "movedFarther", "alreadyFarEnough", "noReading",  "unchanged",     "testNotice",
    "notApplied", "warningLater", "undone",           "cannotUndo", "warningUndone", "cannotUndoWarning",
};

}  // namespace

std::string_view caseName(FeedbackOutcome::Case kind) { return names[static_cast<std::size_t>(kind)]; }

std::optional<FeedbackOutcome::Case> feedbackOutcomeCaseFromName(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<FeedbackOutcome::Case>(i);
    }
    return std::nullopt;
}

Json FeedbackOutcome::toJson() const {
    Json payload = Json::object();
    if (kind == Case::movedFarther) payload["by"] = by;
    Json object = Json::object();
    object[std::string(caseName(kind))] = std::move(payload);
    return object;
}

FeedbackOutcome FeedbackOutcome::fromJson(const Json& value) {
    json::requireObject(value);
    std::optional<Case> found;
    const Json* payload = nullptr;
    int known = 0;
    for (const auto& [key, member] : value.items()) {
        if (const auto kind = feedbackOutcomeCaseFromName(key)) {
            ++known;
            found = kind;
            payload = &member;
        }
    }
    if (known != 1) throw DecodeError("Invalid number of keys found, expected one.");
    json::requireObject(*payload);
    if (*found == Case::movedFarther) return movedFarther(json::readInteger<std::int64_t>(*payload, "by"));
    return of(*found);
}

}  // namespace VelmorandCore
