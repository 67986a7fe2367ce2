#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Clock.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RandomSource.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/AppLogs.hpp"
#include "Velmorand/link/LockLearningHooks.hpp"
#include "Velmorand/link/LockOutcome.hpp"
#include "Velmorand/link/LockSnapshot.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/link/ScreenStateObserver.hpp"
#include "Velmorand/link/StatusTime.hpp"
#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/engine/WarningLedger.hpp"
#include "VelmorandCore/link/HeadsUp.hpp"
#include "VelmorandCore/link/HeadsUpIssue.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/MacCardTracker.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"

namespace Velmorand {

// The parts of the computer the coordinator works with.
struct LockPlatform {
    Clock& clock;
    MainLoop& loop;
    SessionLock& session;
    SystemEvents& system;
    RandomSource& random;
};

// Turns the engine's lock decisions into locked screens: refuses while paused, held by a
// trusted network or already locked; otherwise runs one lock task at a time on the main loop,
// tries up to three times 5 s apart, and says what happened in a status line.
class LockCoordinator {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;
    using Completion = std::function<void(const LockOutcome&)>;

    static constexpr int attempts = 3;
    static constexpr VelmorandCore::Seconds retryWait{5};
    static constexpr VelmorandCore::Seconds issueMemory{60};  // how long a seen heads-up issue explains a lock

    LockCoordinator(Preferences& preferences, VelmorandCore::ProximityMonitor& monitor, DebugLogWriter& debugLog,
                    Diagnostics& diagnostics, LockLearningHooks& learning, LockPlatform platform,
                    StatusTimeFormatter timeText);
    ~LockCoordinator();
    LockCoordinator(const LockCoordinator&) = delete;
    LockCoordinator& operator=(const LockCoordinator&) = delete;

    const Observable<VelmorandCore::ScreenLockSetting>& passwordSetting() const { return passwordSetting_; }
    const Observable<std::optional<std::string>>& lastOutcome() const { return lastOutcome_; }
    const Observable<bool>& lastLockFailed() const { return lastLockFailed_; }
    const Observable<VelmorandCore::PauseState>& pause() const { return pause_; }
    const Observable<bool>& isHeldByNetwork() const { return isHeldByNetwork_; }
    const Observable<bool>& isLocking() const { return isLocking_; }
    const Observable<std::optional<VelmorandCore::Uptime>>& velmorandLockedAt() const { return velmorandLockedAt_; }
    const Observable<std::optional<VelmorandCore::MacWarningCard>>& card() const { return card_; }

    // Set by the pause and network-hold duties.
    void setPause(VelmorandCore::PauseState value) { pause_.set(std::move(value)); }
    void setHeldByNetwork(bool value) { isHeldByNetwork_.set(value); }

    // The engine's lock callback; `reason` none when a decision names none.
    void handleLockDecision(std::optional<VelmorandCore::LockReason> reason);
    // A lock asked for by the phone or by a heads-up answer: never retried, never counted.
    void lockNow(Completion completion);
    void lockWithRetry(std::string text, bool automatic, std::optional<LockSnapshot> snapshot, int attempt,
                       Completion completion);
    void settleDeferredTakeBack();
    // After learning filed an automatic lock under this id.
    void fileHeldAnswer(std::uint16_t lockID);
    void handleScreenEvent(VelmorandCore::Event event);
    void refreshPasswordSetting();

    VelmorandCore::Callback<void()> onAutomaticLock;
    VelmorandCore::Callback<void(const LockSnapshot&)> onVelmorandLocked;
    VelmorandCore::Callback<void(const VelmorandCore::PauseNoticeMessage&)> onPauseNotice;
    VelmorandCore::Callback<bool(const VelmorandCore::HeadsUpMessage&)> onHeadsUp;
    std::function<bool()> canWarn = [] { return false; };
    std::function<std::optional<VelmorandCore::HeadsUpIssue>()> headsUpBlocker = [] {
        return std::optional<VelmorandCore::HeadsUpIssue>();
    };

    // The heads-up, pause and answer duties' state, at its start values until those duties come.
    bool wasTimerRunning = false;
    bool lastWarningSent = false;
    VelmorandCore::Uptime lastNotSentNoteAt{VelmorandCore::Seconds(-std::numeric_limits<double>::infinity())};
    std::optional<std::pair<VelmorandCore::HeadsUpIssue, VelmorandCore::Uptime>> lastHeadsUpIssue;
    VelmorandCore::HeadsUp headsUp;
    std::optional<LockSnapshot> warnedSnapshot;
    std::optional<VelmorandCore::Uptime> lastWarnedUptime;
    std::optional<LockSnapshot> endedWarningSnapshot;
    VelmorandCore::WarningLedger ledger;
    VelmorandCore::MacCardTracker cardTracker;
    std::optional<std::uint16_t> deferredTakeBack;
    std::optional<VelmorandCore::Uptime> backNearSince;
    std::uint32_t awakeAssertion = 0;

private:
    struct LockTask {
        std::string text;
        Completion completion;
        bool automatic = false;
        int attempt = 1;
        std::optional<LockSnapshot> snapshot;
    };

    void startTask(LockTask task);
    void finishLock(const LockTask& task, const LockOutcome& outcome);
    void retryLock(LockTask failed);
    void setStatus(const std::string& message);
    void note(std::string_view text);
    std::string isoNow() const;
    // Runs `step` only while this coordinator lives.
    template <class F>
    auto whileAlive(F step) {
        return [alive = std::weak_ptr<int>(alive_), step = std::move(step)](auto&&... args) mutable {
            if (alive.lock()) step(std::forward<decltype(args)>(args)...);
        };
    }

    Preferences& preferences_;
    VelmorandCore::ProximityMonitor& monitor_;
    DebugLogWriter& debugLog_;
    Diagnostics& diagnostics_;
    LockLearningHooks& learning_;
    LockPlatform platform_;
    StatusTimeFormatter timeText_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    Observable<VelmorandCore::ScreenLockSetting> passwordSetting_{VelmorandCore::ScreenLockSetting::unknown()};
    Observable<std::optional<std::string>> lastOutcome_;
    Observable<bool> lastLockFailed_{false};
    Observable<VelmorandCore::PauseState> pause_;
    Observable<bool> isHeldByNetwork_{false};
    Observable<bool> isLocking_{false};
    Observable<std::optional<VelmorandCore::Uptime>> velmorandLockedAt_;
    Observable<std::optional<VelmorandCore::MacWarningCard>> card_;
    std::vector<Completion> lockWaiters_;
    std::optional<TimerId> retryTimer_;
    std::unique_ptr<ScreenStateObserver> observer_;
    VelmorandCore::Subscription activeObserver_;
};

inline constexpr std::string_view lockScreenSettingsUrl =
    "x-apple.systempreferences:com.apple.Lock-Screen-Settings.extension";

// The settings view's way to the desktop's screen-lock settings.
void openLockScreenSettings(UrlOpener& opener);

}  // namespace Velmorand
