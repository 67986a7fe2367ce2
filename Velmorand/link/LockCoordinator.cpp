#include "Velmorand/link/LockCoordinator.hpp"

#include "Velmorand/link/ScreenLockActions.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::Event;
using VelmorandCore::HeadsUpIssue;
using VelmorandCore::LockReason;
using VelmorandCore::Seconds;
using VelmorandCore::toText;
using Kind = LockOutcome::Result::Kind;

namespace {

std::string_view reasonText(std::optional<LockReason> reason) {
    if (!reason) return "the iPhone left";
    switch (*reason) {
        case LockReason::signalFar: return "the iPhone moved away";
        case LockReason::connectionLost: return "the iPhone connection was lost";
        case LockReason::fastDrop: return "the iPhone moved away quickly";
        case LockReason::idleAway: return "the iPhone moved away and the Mac had no input";
        case LockReason::adaptiveLevel: return "the iPhone moved below the adaptive lock level";
    }
    return "the iPhone left";
}

std::uint16_t firstWarningID(RandomSource& random) { return static_cast<std::uint16_t>(random.uniform(1, 60'000)); }

}  // namespace

LockCoordinator::LockCoordinator(Preferences& preferences, VelmorandCore::ProximityMonitor& monitor,
                                 DebugLogWriter& debugLog, Diagnostics& diagnostics, LockLearningHooks& learning,
                                 LockPlatform platform, StatusTimeFormatter timeText)
    : headsUp(firstWarningID(platform.random)),
      preferences_(preferences),
      monitor_(monitor),
      debugLog_(debugLog),
      diagnostics_(diagnostics),
      learning_(learning),
      platform_(platform),
      timeText_(std::move(timeText)) {
    monitor_.onLock = whileAlive([this](LockReason reason) { handleLockDecision(reason); });
    observer_ = std::make_unique<ScreenStateObserver>(platform_.session, platform_.system,
                                                      whileAlive([this](Event event) { handleScreenEvent(event); }));
    if (platform_.session.isLocked()) monitor_.handle(Event::screenLocked());
    note("launch " + isoNow() + " uptime=" +
         std::to_string(
             VelmorandCore::saturatingCast<std::int64_t>(platform_.clock.uptime().time_since_epoch().count())));
    refreshPasswordSetting();
    activeObserver_ = platform_.system.subscribe(whileAlive([this](SystemEvent event) {
        if (event == SystemEvent::becameActive) refreshPasswordSetting();
    }));
}

LockCoordinator::~LockCoordinator() {
    if (retryTimer_) platform_.loop.cancel(*retryTimer_);
    monitor_.onLock = nullptr;
}

void LockCoordinator::handleLockDecision(std::optional<LockReason> reason) {
    const VelmorandCore::Status status = monitor_.status().value();
    const std::string_view why = reasonText(reason);

    if (pause_.value().isPaused || isHeldByNetwork_.value()) {
        const std::string message =
            "Did not lock: " + std::string(pause_.value().isPaused ? "paused" : "on a trusted network") + " (" +
            std::string(why) + ").";
        setStatus(message);
        note(message);
        return;
    }
    if (platform_.session.isLocked() || status.isScreenLocked) {
        const std::string message = "Did not lock: the screen was already locked.";
        setStatus(message);
        note(message);
        return;
    }

    // A lock for a lost link is carried out but never learned from.
    const auto learnable = reason == LockReason::connectionLost ? std::nullopt : reason;
    const VelmorandCore::Uptime now = platform_.clock.uptime();
    std::optional<Seconds> lead;
    std::optional<HeadsUpIssue> issue;
    if (const auto warnedAt = headsUp.stretchWarnedAt(); warnedAt && now - *warnedAt >= Seconds(0)) {
        lead = now - *warnedAt;
    } else if (lastHeadsUpIssue && now - lastHeadsUpIssue->second <= issueMemory) {
        issue = lastHeadsUpIssue->first;
    }
    const auto blocker = headsUpBlocker();
    diagnostics_.log(
        "lock decided",
        {{"reason", reason ? std::string(toText(*reason)) : "none"},
         {"headsUpLead",
          lead ? std::to_string(VelmorandCore::saturatingCast<std::int64_t>(lead->count())) + "s" : "none"},
         {"why", issue ? std::string(toText(*issue)) : "-"},
         {"blocker", blocker ? std::string(toText(*blocker)) : "none"}});

    if (learnable) ledger.markLocked(platform_.clock.wall());
    cardTracker.stop();
    card_.set(std::nullopt);

    std::optional<LockSnapshot> snapshot;
    if (learnable) {
        snapshot = LockSnapshot{
            .reason = std::string(toText(*learnable)),
            .at = platform_.clock.wall(),
            .settings = preferences_.engine().value(),
            .smoothed = status.smoothedRSSI,
            .raw = status.rawRSSI,
            .trace = learning_.lockTrace(status, now),
            .headsUpLead = lead ? lead->count() : -1.0,
            .headsUpIssue = issue,
        };
    }
    std::string text = "Locked automatically: " + std::string(why);
    if (isLocking_.value()) {
        settleDeferredTakeBack();
        return;
    }
    startTask({std::move(text), nullptr, true, 1, std::move(snapshot)});
}

void LockCoordinator::lockNow(Completion completion) {
    lockWithRetry("Lock now", false, std::nullopt, 1, std::move(completion));
}

void LockCoordinator::lockWithRetry(std::string text, bool automatic, std::optional<LockSnapshot> snapshot, int attempt,
                                    Completion completion) {
    if (isLocking_.value()) {
        if (completion) lockWaiters_.push_back(std::move(completion));
        return;
    }
    startTask({std::move(text), std::move(completion), automatic, attempt, std::move(snapshot)});
}

void LockCoordinator::startTask(LockTask task) {
    isLocking_.set(true);
    // The actions live as long as their answers are pending; this coordinator may not.
    auto actions = std::make_shared<ScreenLockActions>(platform_.session, platform_.loop);
    actions->readPasswordSetting(whileAlive([this, actions,
                                             task = std::move(task)](VelmorandCore::ScreenLockSetting setting) mutable {
        passwordSetting_.set(setting);
        actions->lockScreen(
            LockMethod::automatic, setting,
            whileAlive([this, actions, task = std::move(task)](LockOutcome outcome) { finishLock(task, outcome); }));
    }));
}

void LockCoordinator::finishLock(const LockTask& task, const LockOutcome& outcome) {
    isLocking_.set(false);
    lastLockFailed_.set(outcome.result.kind() == Kind::notLocked);
    const std::string message = task.text + ". " + outcome.detail;
    setStatus(message);
    note(message);
    if (task.completion) task.completion(outcome);
    for (const auto& waiter : std::exchange(lockWaiters_, {})) waiter(outcome);
    if (!task.automatic) return;

    switch (outcome.result.kind()) {
        case Kind::alreadyLocked: settleDeferredTakeBack(); break;
        case Kind::notLocked:
            if (task.attempt >= attempts || pause_.value().isPaused) {
                settleDeferredTakeBack();
            } else {
                // Continuous time: a sleep in the wait counts towards it.
                retryTimer_ = platform_.loop.after(TimerClock::continuous, retryWait, [this, task] {
                    retryTimer_.reset();
                    retryLock(task);
                });
            }
            break;
        case Kind::locked:
            velmorandLockedAt_.set(platform_.clock.uptime());
            if (onAutomaticLock) onAutomaticLock();
            if (task.snapshot && onVelmorandLocked) onVelmorandLocked(*task.snapshot);
            break;
    }
}

void LockCoordinator::retryLock(LockTask failed) {
    if (pause_.value().isPaused || platform_.session.isLocked()) return settleDeferredTakeBack();
    const int next = failed.attempt + 1;
    lockWithRetry("Retry " + std::to_string(next) + " of " + std::to_string(attempts) + ": " + failed.text, true,
                  std::move(failed.snapshot), next, nullptr);
}

void LockCoordinator::settleDeferredTakeBack() {
    ledger.revertPendingLocks(platform_.clock.wall());
    if (const auto id = std::exchange(deferredTakeBack, std::nullopt); id && onHeadsUp) {
        (void)onHeadsUp(VelmorandCore::HeadsUpMessage{.kind = VelmorandCore::HeadsUpMessage::Kind::cancel, .id = *id});
    }
}

void LockCoordinator::fileHeldAnswer(std::uint16_t lockID) {
    const auto held = ledger.fileLock(lockID);
    if (!held) return;
    note("heads-up: answer given during the lock counted for lock " + std::to_string(lockID));
    learning_.handleFeedback(lockID, held->second);
}

void LockCoordinator::handleScreenEvent(Event event) {
    if (event.kind == Event::Kind::wake) {
        note("wake " + isoNow());
        refreshPasswordSetting();
    } else if (event.kind == Event::Kind::sleep) {
        note("sleep " + isoNow());
    } else if (event.kind == Event::Kind::screenUnlocked) {
        velmorandLockedAt_.set(std::nullopt);
    }
    monitor_.handle(event);
}

void LockCoordinator::refreshPasswordSetting() {
    auto actions = std::make_shared<ScreenLockActions>(platform_.session, platform_.loop);
    actions->readPasswordSetting(
        whileAlive([this, actions](VelmorandCore::ScreenLockSetting setting) { passwordSetting_.set(setting); }));
}

void LockCoordinator::setStatus(const std::string& message) {
    lastOutcome_.set(timeText_(platform_.clock.wall()) + " " + message);
}

// The debug log's reader splits lines at every break it knows, so the note carries none.
void LockCoordinator::note(std::string_view text) {
    if (!preferences_.debugLogEnabled().value()) return;
    debugLog_.write("# " + VelmorandCore::oneLine(text));
}

std::string LockCoordinator::isoNow() const { return VelmorandCore::iso8601Text(platform_.clock.wall()).value_or(""); }

void openLockScreenSettings(UrlOpener& opener) { opener.open(lockScreenSettingsUrl); }

}  // namespace Velmorand
