/*
 * Turns the monitor's lock decisions into session locks, refusing when paused, on a trusted
 * network or already locked, and reports each result as a timestamped status line and a debug-log
 * note. The constructor builds locker_, pauses_ and warnings_, subscribes to the monitor's lock
 * decisions, to screen events and to the app becoming active, and syncs the monitor if the session
 * is already locked. A learnable decision carries a LockSnapshot in its request. lockFinished and
 * automaticLockTook take the request back after an attempt; only an automatic lock with a snapshot
 * reaches onVelmorandLocked.
 */
#include "Velmorand/link/LockCoordinator.hpp"

#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::Event;
using VelmorandCore::LockGate;
using VelmorandCore::LockReason;
using VelmorandCore::Seconds;
using VelmorandCore::toText;

namespace {

std::string_view reasonText(std::optional<LockReason> reason) {
    // No reason yields the generic text; the return after the switch covers values outside the
    // listed cases.
    if (!reason) return "the iPhone left";
    switch (*reason) {
        case LockReason::signalFar: return "the iPhone moved away";
        case LockReason::connectionLost: return "the iPhone connection was lost";
        case LockReason::fastDrop: return "the iPhone moved away quickly";
        case LockReason::idleAway: return "the iPhone moved away and the computer had no input";
        case LockReason::adaptiveLevel: return "the iPhone moved below the adaptive lock level";
    }
    return "the iPhone left";
}

// The session's flag and the engine's each count: either may have heard of a lock first.
LockGate::Verdict gateVerdict(bool sessionLocked, const VelmorandCore::Status& status) {
    return sessionLocked || status.isScreenLocked ? LockGate::Verdict::screenAlreadyLocked : LockGate::Verdict::lock;
}

std::string wholeSeconds(Seconds span) {
    // Saturating, so a huge or infinite span cannot overflow the 64-bit cast.
    return std::to_string(VelmorandCore::saturatingCast<std::int64_t>(span.count()));
}

}  // namespace

// pauses_ must be built before warnings_, which keeps a reference to it; locker_ receives this
// coordinator before construction finishes.
LockCoordinator::LockCoordinator(Ports ports)
    : ports_(std::move(ports)),
      locker_(ports_.session, ports_.loop, *this),
      pauses_({
          .clock = ports_.clock,
          .loop = ports_.loop,
          .keepAwake = ports_.keepAwake,
          .defaults = ports_.defaults,
          .monitor = ports_.monitor,
          .diagnostics = ports_.diagnostics,
          .endTimeText = ports_.shortTimeText,
          .note = [this](std::string_view text) { note(text); },
      }),
      warnings_({
          .clock = ports_.clock,
          .random = ports_.random,
          .defaults = ports_.defaults,
          .preferences = ports_.preferences,
          .monitor = ports_.monitor,
          .diagnostics = ports_.diagnostics,
          .learning = ports_.learning,
          .pauses = pauses_,
          .lockNow = [this] { lockNow(nullptr); },
          .note = [this](std::string_view text) { note(text); },
      }) {
    ports_.monitor.onLock = lifetime_.guard([this](LockReason reason) { handleLockDecision(reason); });
    observer_ = std::make_unique<ScreenStateObserver>(
        ports_.session, ports_.system, lifetime_.guard([this](Event event) { handleScreenEvent(event); }));
    // A session already locked at launch is reported to the monitor so its state starts matching.
    if (ports_.session.isLocked()) ports_.monitor.handle(Event::screenLocked());
    note("launch " + isoNow() + " uptime=" + wholeSeconds(ports_.clock.uptime().time_since_epoch()));
    refreshPasswordSetting();
    activeObserver_ = ports_.system.subscribe(lifetime_.guard([this](SystemEvent event) {
        if (event == SystemEvent::becameActive) refreshPasswordSetting();
    }));
}

// Clears the monitor's hook so it cannot call into a destroyed coordinator.
LockCoordinator::~LockCoordinator() { ports_.monitor.onLock = nullptr; }

void LockCoordinator::handleLockDecision(std::optional<LockReason> reason) {
    const VelmorandCore::Status status = ports_.monitor.status().value();
    const std::string_view why = reasonText(reason);
    // A refused decision only sets the status and note; warnings_ is not told and nothing is
    // learned.
    if (const auto refused = refusal(why, status)) {
        setStatus(*refused);
        note(*refused);
        return;
    }

    // A lock for a lost link is carried out but never learned from: no reason to learn, no snapshot.
    const std::string_view learnable =
        reason && *reason != LockReason::connectionLost ? toText(*reason) : std::string_view();
    const VelmorandCore::Uptime now = ports_.clock.uptime();
    // A missing lead is stored as -1.0 in the snapshot below.
    const auto [lead, issue] = warnings_.leadAt(now);
    const auto blocker = headsUpBlocker ? headsUpBlocker() : std::nullopt;
    ports_.diagnostics.log("lock decided", {{"reason", reason ? std::string(toText(*reason)) : "none"},
                                            {"headsUpLead", lead ? wholeSeconds(*lead) + "s" : "none"},
                                            {"why", issue ? std::string(toText(*issue)) : "-"},
                                            {"blocker", blocker ? std::string(toText(*blocker)) : "none"}});

    // Told before the in-progress check, so warnings_ hears of the decision even when no new lock
    // starts.
    warnings_.lockDecided(!learnable.empty());

    std::optional<LockSnapshot> snapshot;
    if (!learnable.empty()) {
        snapshot = LockSnapshot{
            .reason = std::string(learnable),
            .at = ports_.clock.wall(),
            .settings = ports_.preferences.engine().value(),
            .smoothed = status.smoothedRSSI,
            .raw = status.rawRSSI,
            .trace = ports_.learning.lockTrace(status, now),
            .headsUpLead = lead ? lead->count() : -1.0,
            .headsUpIssue = issue,
        };
    }
    // A lock already under way absorbs this decision: the snapshot is discarded and only the
    // deferred take-back is settled.
    if (locker_.isLocking().value()) return settleDeferredTakeBack();
    // Marked automatic and carrying the snapshot, so automaticLockTook can pass it on to learning.
    locker_.lock({
        .text = "Locked automatically: " + std::string(why),
        .automatic = true,
        .snapshot = std::move(snapshot),
    });
}

std::optional<std::string> LockCoordinator::refusal(std::string_view why, const VelmorandCore::Status& status) const {
    const bool paused = pause().value().isPaused;
    // A pause is checked and named ahead of a trusted network.
    if (paused || isHeldByNetwork().value()) {
        return "Did not lock: " + std::string(paused ? "paused" : "on a trusted network") + " (" + std::string(why) +
               ").";
    }
    if (gateVerdict(ports_.session.isLocked(), status) == LockGate::Verdict::screenAlreadyLocked) {
        return "Did not lock: the screen was already locked.";
    }
    return std::nullopt;
}

void LockCoordinator::lockNow(Completion completion) {
    // A manual lock, neither automatic nor carrying a snapshot, so it is never learned from.
    lockWithRetry({.text = "Lock now", .completion = std::move(completion)});
}

void LockCoordinator::lockWithRetry(LockRequest request) { locker_.lock(std::move(request)); }

void LockCoordinator::lockFinished(const LockRequest& request, const LockOutcome& outcome) {
    // True only for a notLocked result; other results clear the flag.
    lastLockFailed_.set(outcome.result.kind() == LockOutcome::Result::Kind::notLocked);
    const std::string message = request.text + ". " + outcome.detail;
    setStatus(message);
    note(message);
}

void LockCoordinator::automaticLockTook(const LockRequest& request) {
    velmorandLockedAt_.set(ports_.clock.uptime());
    if (onAutomaticLock) onAutomaticLock();
    // Without a snapshot, as after connectionLost or a manual lock, onVelmorandLocked is not
    // raised.
    if (request.snapshot && onVelmorandLocked) onVelmorandLocked(*request.snapshot);
}

void LockCoordinator::handleScreenEvent(Event event) {
    if (event.kind == Event::Kind::wake) {
        note("wake " + isoNow());
        refreshPasswordSetting();
    } else if (event.kind == Event::Kind::sleep) {
        note("sleep " + isoNow());
    } else if (event.kind == Event::Kind::screenUnlocked) {
        // An unlock clears the time of the last automatic lock.
        velmorandLockedAt_.set(std::nullopt);
    }
    // Every event reaches the monitor after the local handling above.
    ports_.monitor.handle(event);
}

void LockCoordinator::setStatus(const std::string& message) {
    // Prefixed with the wall time as formatted by the timeText port.
    lastOutcome_.set(ports_.timeText(ports_.clock.wall()) + " " + message);
}

// The debug log's reader splits lines at every break it knows, so the note carries none.
void LockCoordinator::note(std::string_view text) {
    // Nothing is written while the debug log is off.
    if (!ports_.preferences.debugLogEnabled().value()) return;
    ports_.debugLog.write("# " + VelmorandCore::oneLine(text));
}

// Empty when the wall time cannot be formatted.
std::string LockCoordinator::isoNow() const { return VelmorandCore::iso8601Text(ports_.clock.wall()).value_or(""); }

}  // namespace Velmorand
