#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Clock.hpp"
#include "Platform/RandomSource.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/LockLearningHooks.hpp"
#include "Velmorand/link/LockPauses.hpp"
#include "Velmorand/link/LockSnapshot.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/engine/WarningLedger.hpp"
#include "VelmorandCore/link/HeadsUp.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/MacCardTracker.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/values/HeadsUpAnswer.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// The lock coordinator's heads-up duty: once a second it warns the phone and the desktop's card
// before an automatic lock, or takes the warning back when the danger has passed; it turns every
// answer, from the phone or from the card, into one action, one learning verdict and one reply.
class HeadsUpWarnings {
public:
    using Uptime = VelmorandCore::Uptime;

    static constexpr std::string_view adaptiveLockEnabledKey = "adaptiveLockEnabled";
    static constexpr VelmorandCore::Seconds warningMinimum{10};  // while the phone can show a warning
    static constexpr VelmorandCore::Seconds notSentNoteSpacing{10};
    static constexpr VelmorandCore::Seconds issueMemory{60};  // how long a seen heads-up issue explains a lock
    static constexpr double nearLockMargin = 3;               // dB above the lock level that still counts as far

    // All of it outlives the warnings.
    struct Ports {
        Clock& clock;
        RandomSource& random;  // where the warning ids start
        VelmorandCore::KeyValueStore& defaults;
        Preferences& preferences;
        VelmorandCore::ProximityMonitor& monitor;
        Diagnostics& diagnostics;
        LockLearningHooks& learning;
        LockPauses& pauses;
        std::function<void()> lockNow;               // a lock that the phone's answer asked for
        std::function<void(std::string_view)> note;  // a line of the debug log
    };

    explicit HeadsUpWarnings(Ports ports);
    HeadsUpWarnings(const HeadsUpWarnings&) = delete;
    HeadsUpWarnings& operator=(const HeadsUpWarnings&) = delete;

    // What the desktop's heads-up card shows; none when hidden.
    const VelmorandCore::Observable<std::optional<VelmorandCore::MacWarningCard>>& card() const { return card_; }

    // Once a second with the system uptime.
    void tick(Uptime now);

    void handleHeadsUpAnswer(VelmorandCore::HeadsUpAnswer answer, std::uint16_t id, bool fromPhone);
    // The card's "I'm here" button.
    void stillHereFromMacCard();
    // Files the warned snapshot as a lock with this verdict; nothing without one.
    void fileWarningAnswer(VelmorandCore::LockVerdict verdict);
    // The user is at the computer and no warning is showing.
    void stillHereWithoutWarning();

    // What a lock decided now says of the warning before it.
    struct Lead {
        std::optional<VelmorandCore::Seconds> lead;      // since the stretch's warning
        std::optional<VelmorandCore::HeadsUpIssue> why;  // why none went out, when recently known
    };
    Lead leadAt(Uptime now) const;
    // A lock was decided: a learnable one ends the warning out, and the card goes either way.
    void lockDecided(bool learnable);
    // The lock task ended, or a decision came during it: a waiting take-back goes out.
    void settleDeferredTakeBack();
    // The take-back that waited for a lock which took; the caller sends it or lets the lock card
    // stand for it.
    std::optional<std::uint16_t> takeDeferredTakeBack() { return std::exchange(deferredTakeBack_, std::nullopt); }
    // An answer held for the lock that learning has now filed under this id.
    void fileHeldAnswer(std::uint16_t lockID);

    // The snapshot reason of a warning: the pending rule, else whether the signal is near the lock level.
    static std::string pendingReasonName(const VelmorandCore::Status& status, double lockLevel);

    // Installed by the phone's settings link. `onHeadsUp` gives whether the message was queued.
    VelmorandCore::Callback<bool(const VelmorandCore::HeadsUpMessage&)> onHeadsUp;
    std::function<std::optional<VelmorandCore::HeadsUpIssue>()> headsUpBlocker = [] {
        return std::optional<VelmorandCore::HeadsUpIssue>();
    };
    // Whether the phone can show a heads-up warning at all; none can without a phone link.
    std::function<bool()> canWarn = [] { return false; };

private:
    using Status = VelmorandCore::Status;

    void takeBack(std::uint16_t id, const Status& status, Uptime now);
    void warn(std::uint16_t id, const Status& status, double lockLevel, double warnLevel, Uptime now);
    void notSent(std::uint16_t id, Uptime now);
    void updateCard(bool warnAttempted, Uptime now);
    void hideCard();
    void carryOut(VelmorandCore::HeadsUpAnswer answer, bool fromPhone);
    // Missing callbacks are skipped; what became of the message is not followed up here.
    void send(VelmorandCore::HeadsUpMessage::Kind kind, std::uint16_t id);
    void mark(LockLearningHooks::HeadsUpMark::Kind kind, Uptime time);
    void note(std::string_view text) { ports_.note(text); }

    Ports ports_;
    VelmorandCore::Observable<std::optional<VelmorandCore::MacWarningCard>> card_;
    VelmorandCore::HeadsUp headsUp_;
    VelmorandCore::WarningLedger ledger_;
    VelmorandCore::MacCardTracker cardTracker_;
    std::optional<std::uint16_t> deferredTakeBack_;
    std::optional<std::pair<VelmorandCore::HeadsUpIssue, Uptime>> lastHeadsUpIssue_;
    std::optional<LockSnapshot> warnedSnapshot_;
    std::optional<Uptime> lastWarnedUptime_;
    std::optional<LockSnapshot> endedWarningSnapshot_;
    bool wasTimerRunning_ = false;
    bool lastWarningSent_ = false;
    Uptime lastNotSentNoteAt_;
};

}  // namespace Velmorand
