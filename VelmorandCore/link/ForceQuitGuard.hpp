#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VelmorandCore/link/ForceQuitPolicy.hpp"
#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/NotificationScheduling.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"

namespace VelmorandCore {

// The phone's dead man's switch: while the computer relies on the phone, a "Velmorand needs
// to be open" notice stays scheduled a grace interval ahead and every heartbeat pushes it on,
// so it fires only when the phone app stopped (was force-quit). The same object posts the
// phone's "Mac locked" notices, once per lock, and the follow-ups to the user's answers.
//
// Main loop only. The centre answers permission questions through completions; one that
// arrives after the guard is gone does nothing.
class ForceQuitGuard {
public:
    static constexpr std::string_view stoppedIdentifier = "com.velmorand.ios.stopped";
    static constexpr std::string_view lockedIdentifier = "com.velmorand.ios.locked";
    static constexpr Seconds lockRepeatWindow{600};  // a second notice for one lock within this is not posted
    static constexpr Seconds answerWindow{30};       // a heads-up answer this recent shapes the lock notice
    static constexpr Seconds undoAnswerWait{15};

    static constexpr std::string_view macHasConnectedKey = "macHasConnected";
    static constexpr std::string_view lastNotifiedLockIDKey = "lastNotifiedLockID";
    static constexpr std::string_view lastNotifiedLockAtKey = "lastNotifiedLockAt";

    static std::string_view stoppedTitle();
    static std::string_view stoppedBody();

    using WallClock = std::function<Date()>;

    struct Options {
        bool isPaused = false;
        bool isEnabled = true;  // off: never permitted after a permission refresh
        Seconds graceInterval = ForceQuitPolicy::standardGraceInterval;
    };

    struct NotifiedLock {
        std::uint16_t id = 0;
        Date at;  // the lock's date
        bool operator==(const NotifiedLock&) const = default;
    };
    struct HeadsUpAnswer {
        HeadsUpAnswerMessage::Answer answer = HeadsUpAnswerMessage::Answer::lockNow;
        Date at;
        bool operator==(const HeadsUpAnswer&) const = default;
    };
    struct ShownFollowUp {
        std::uint16_t lockID = 0;
        std::uint8_t code = 0;  // the outcome's code on the wire
        bool operator==(const ShownFollowUp&) const = default;
    };

    // Withdraws a stopped notice left from the last run and asks the centre for the permission.
    ForceQuitGuard(NotificationScheduling& center, KeyValueStore& defaults, WallClock now, Options options);
    ForceQuitGuard(NotificationScheduling& center, KeyValueStore& defaults, WallClock now)
        : ForceQuitGuard(center, defaults, std::move(now), Options{}) {}
    ForceQuitGuard(const ForceQuitGuard&) = delete;
    ForceQuitGuard& operator=(const ForceQuitGuard&) = delete;

    bool isEnabled() const { return isEnabled_; }
    const Observable<NotificationPermission>& permission() const { return permission_; }
    const Observable<bool>& isArmed() const { return isArmed_; }
    const Observable<bool>& macHasConnected() const { return macHasConnected_; }
    const ForceQuitPolicy& policy() const { return policy_; }
    const std::optional<NotifiedLock>& lastNotifiedLock() const { return lastNotifiedLock_; }
    const std::optional<HeadsUpAnswer>& lastHeadsUpAnswer() const { return lastHeadsUpAnswer_; }
    const std::optional<ShownFollowUp>& lastFollowUp() const { return lastFollowUp_; }
    const std::optional<Date>& undoAnswerWanted() const { return undoAnswerWanted_; }

    // Whether the connected computer reads Keep and Undo answers to follow-ups; false until set.
    void setMacKnowsFollowUpAnswers(std::function<bool()> test);

    // A heartbeat, a change of the computer's pause, of Bluetooth or of the permission, the app
    // becoming active, or the link lost. A macLocked heartbeat also posts a lock notice.
    void handle(const ForceQuitPolicy::Event& event);

    // Asks the centre for the permission and re-plans; then calls `completion`.
    void refreshPermission(std::function<void()> completion = nullptr);
    // Asks the user, then refreshes as above.
    void requestPermission(std::function<void()> completion = nullptr);
    void markMacConnected();
    // Refreshes the permission and calls `action` only if it is then granted.
    void whenPermitted(std::function<void()> action);

    // A lock message from the computer: keeps the stopped notice armed and posts the lock notice.
    void handleLockMessage(std::uint16_t lockID, std::string_view macName, Date date);
    void recordHeadsUpAnswer(HeadsUpAnswerMessage::Answer answer, Date date);
    // An outcome message: posts its follow-up once, and an Undo's answer only while awaited.
    void handleOutcome(std::uint16_t lockID, const FeedbackOutcome& outcome, Date date);
    // An Undo went to the computer at `date`; its answer is awaited for undoAnswerWait.
    void expectUndoAnswer(Date date);
    void announceUndoUnreachable();
    void announceWarningUndoUnreachable();

private:
    using Liveness = std::weak_ptr<const bool>;
    Liveness liveness() const { return alive_; }

    void apply(const ForceQuitPolicy::Plan& plan);
    void notifyLock(std::optional<std::uint16_t> lockID, std::optional<std::string> macName, Date date);
    void postLockNotice(std::optional<std::uint16_t> lockID, const std::optional<std::string>& macName, Date date);
    void postFollowUp(const LockFollowUp& followUp, std::optional<std::uint16_t> lockID);
    void storeLastNotifiedLock();

    NotificationScheduling& center_;
    KeyValueStore& defaults_;
    WallClock now_;
    bool isEnabled_;
    Observable<NotificationPermission> permission_{NotificationPermission::unknown};
    Observable<bool> isArmed_{false};
    Observable<bool> macHasConnected_;
    ForceQuitPolicy policy_;
    std::optional<NotifiedLock> lastNotifiedLock_;
    std::optional<HeadsUpAnswer> lastHeadsUpAnswer_;
    std::optional<ShownFollowUp> lastFollowUp_;
    std::optional<Date> undoAnswerWanted_;
    std::function<bool()> macKnowsFollowUpAnswers_ = [] { return false; };
    // Completions hold it weakly: expired, the guard is gone (or going) and they do nothing.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace VelmorandCore
