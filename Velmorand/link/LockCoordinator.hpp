#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Clock.hpp"
#include "Platform/KeepAwake.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/SystemEvents.hpp"
#include "Velmorand/link/AppLogs.hpp"
#include "Velmorand/link/HeadsUpWarnings.hpp"
#include "Velmorand/link/LockLearningHooks.hpp"
#include "Velmorand/link/LockOutcome.hpp"
#include "Velmorand/link/LockPauses.hpp"
#include "Velmorand/link/LockSnapshot.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/link/ScreenLocker.hpp"
#include "Velmorand/link/ScreenStateObserver.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/values/HeadsUpAnswer.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// Turns the engine's lock decisions into locked screens: refuses while paused, held by a
// trusted network or already locked; otherwise hands the lock to its `ScreenLocker` and says
// what happened in a status line.
class LockCoordinator final : private ScreenLocker::Owner {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;
    using Completion = LockRequest::Completion;

    // What the coordinator works with; all of it outlives the coordinator.
    struct Ports {
        Clock& clock;
        MainLoop& loop;
        SessionLock& session;
        SystemEvents& system;
        RandomSource& random;
        KeepAwake& keepAwake;
        VelmorandCore::KeyValueStore& defaults;
        Preferences& preferences;
        VelmorandCore::ProximityMonitor& monitor;
        DebugLogWriter& debugLog;
        Diagnostics& diagnostics;
        LockLearningHooks& learning;
        StatusTimeFormatter timeText;
        StatusTimeFormatter shortTimeText;  // a pause's end in a note
    };

    explicit LockCoordinator(Ports ports);
    ~LockCoordinator() override;
    LockCoordinator(const LockCoordinator&) = delete;
    LockCoordinator& operator=(const LockCoordinator&) = delete;

    const Observable<VelmorandCore::ScreenLockSetting>& passwordSetting() const { return locker_.passwordSetting(); }
    const Observable<std::optional<std::string>>& lastOutcome() const { return lastOutcome_; }
    const Observable<bool>& lastLockFailed() const { return lastLockFailed_; }
    const Observable<VelmorandCore::PauseState>& pause() const { return pauses_.pause(); }
    const Observable<bool>& isHeldByNetwork() const { return pauses_.isHeldByNetwork(); }
    const Observable<bool>& isLocking() const { return locker_.isLocking(); }
    const Observable<std::optional<VelmorandCore::Uptime>>& velmorandLockedAt() const { return velmorandLockedAt_; }
    const Observable<std::optional<VelmorandCore::MacWarningCard>>& card() const { return warnings_.card(); }

    // The pause and the network hold; `pauses()` holds the pause notices' callback.
    LockPauses& pauses() { return pauses_; }
    void startPause(std::optional<std::int64_t> minutes, VelmorandCore::PauseInitiator initiator,
                    std::string_view label, bool endsWhenBack) {
        pauses_.startPause(minutes, initiator, label, endsWhenBack);
    }
    void extendPause(std::int64_t minutes) { pauses_.extendPause(minutes); }
    void endPause(bool onItsOwn) { pauses_.endPause(onItsOwn); }
    void restorePause() { pauses_.restorePause(); }
    void endPauseWhenBack(VelmorandCore::Uptime now) { pauses_.endPauseWhenBack(now); }
    void setNetworkHold(bool held, const std::optional<std::string>& router) { pauses_.setNetworkHold(held, router); }

    // The engine's lock callback; `reason` none when a decision names none.
    void handleLockDecision(std::optional<VelmorandCore::LockReason> reason);
    // A lock asked for by the phone or by a heads-up answer: never retried, never counted.
    void lockNow(Completion completion);
    // A task with these values, unless one runs: then only the completion waits for its outcome.
    void lockWithRetry(LockRequest request);
    void settleDeferredTakeBack() { warnings_.settleDeferredTakeBack(); }
    std::optional<std::uint16_t> takeDeferredTakeBack() { return warnings_.takeDeferredTakeBack(); }
    // After learning filed an automatic lock under this id.
    void fileHeldAnswer(std::uint16_t lockID) { warnings_.fileHeldAnswer(lockID); }
    void handleScreenEvent(VelmorandCore::Event event);
    void refreshPasswordSetting() { locker_.refreshPasswordSetting(); }

    VelmorandCore::Callback<void()> onAutomaticLock;
    VelmorandCore::Callback<void(const LockSnapshot&)> onVelmorandLocked;

    // Once a second with the system uptime: the levels in force for the engine, and the
    // heads-up warnings.
    void tick(VelmorandCore::Uptime now) { warnings_.tick(now); }
    // An answer to a heads-up warning, from the phone or from the card on this computer.
    void handleHeadsUpAnswer(VelmorandCore::HeadsUpAnswer answer, std::uint16_t id, bool fromPhone) {
        warnings_.handleHeadsUpAnswer(answer, id, fromPhone);
    }
    void stillHereFromMacCard() { warnings_.stillHereFromMacCard(); }
    void fileWarningAnswer(VelmorandCore::LockVerdict verdict) { warnings_.fileWarningAnswer(verdict); }
    void stillHereWithoutWarning() { warnings_.stillHereWithoutWarning(); }

private:
    bool lockPaused() const override { return pause().value().isPaused; }
    void lockFinished(const LockRequest& request, const LockOutcome& outcome) override;
    void automaticLockTook(const LockRequest& request) override;
    void automaticLockEnded() override { settleDeferredTakeBack(); }

    // Why a decision is dropped, as its status line says; none when the lock goes ahead.
    std::optional<std::string> refusal(std::string_view why, const VelmorandCore::Status& status) const;
    void setStatus(const std::string& message);
    void note(std::string_view text);
    std::string isoNow() const;

    Ports ports_;
    Observable<std::optional<std::string>> lastOutcome_;
    Observable<bool> lastLockFailed_{false};
    Observable<std::optional<VelmorandCore::Uptime>> velmorandLockedAt_;
    ScreenLocker locker_;
    LockPauses pauses_;
    HeadsUpWarnings warnings_;
    std::unique_ptr<ScreenStateObserver> observer_;
    VelmorandCore::Subscription activeObserver_;
    Lifetime lifetime_;

public:
    // The phone's settings link installs these; they live with the heads-up warnings.
    VelmorandCore::Callback<bool(const VelmorandCore::HeadsUpMessage&)>& onHeadsUp = warnings_.onHeadsUp;
    std::function<std::optional<VelmorandCore::HeadsUpIssue>()>& headsUpBlocker = warnings_.headsUpBlocker;
    // Whether the phone can show a heads-up warning at all; none can without a phone link.
    std::function<bool()>& canWarn = warnings_.canWarn;
};

}  // namespace Velmorand
