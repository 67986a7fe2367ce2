// The heads-up duty's tick: the warning level, the level and timer marks, the engine's
// warning settings, the warning or its take-back, and the desktop's card.

#include "Velmorand/link/HeadsUpWarnings.hpp"

#include <algorithm>
#include <limits>

#include "Velmorand/link/LinkSupport.hpp"
#include "VelmorandCore/engine/WarnLevel.hpp"

namespace Velmorand {

using LinkSupport::wholeSeconds;
using VelmorandCore::HeadsUpMessage;
using VelmorandCore::Phase;
using VelmorandCore::Seconds;
using MarkKind = LockLearningHooks::HeadsUpMark::Kind;

namespace {

// Gives a decibel level as log text: the value through roundedInt as a whole number, with no unit.
std::string wholeDecibels(double value) { return std::to_string(VelmorandCore::roundedInt<std::int64_t>(value)); }

// Gives "-" when the status has no smoothed value yet.
std::string signalText(const VelmorandCore::Status& status) {
    return status.smoothedRSSI ? wholeDecibels(*status.smoothedRSSI) : "-";
}

// Checks in this order: a lock held back for the warning, then a lock deadline within
// HeadsUp::leadTime of now, else the warn level. For example, a deadline 3 s away with a lead time
// of at least 3 s logs "lock-timer".
std::string triggerWord(const VelmorandCore::Status& status, VelmorandCore::Uptime now) {
    if (status.holdingForWarning) return "held-lock";
    if (status.lockDeadline && *status.lockDeadline - now <= VelmorandCore::HeadsUp::leadTime) return "lock-timer";
    return "warn-level";
}

// Floored at 0, so a deadline already passed logs "0s" rather than a negative time.
std::string lockInText(const VelmorandCore::Status& status, VelmorandCore::Uptime now) {
    if (!status.lockDeadline) return "-";
    return wholeSeconds(std::max(*status.lockDeadline - now, Seconds(0))) + "s";
}

}  // namespace

// The first warning id is drawn from 1 to 60000. Starting lastNotSentNoteAt_ at minus infinity
// makes now minus it infinite, which is more than any spacing.
HeadsUpWarnings::HeadsUpWarnings(Ports ports)
    : ports_(std::move(ports)),
      headsUp_(static_cast<std::uint16_t>(ports_.random.uniform(1, 60'000))),
      // The first warning that cannot go out is always reported.
      lastNotSentNoteAt_(Seconds(-std::numeric_limits<double>::infinity())) {}

// With no pending reason from the engine, a smoothed signal at most nearLockMargin above the lock
// level counts as signalFar. For example, with a lock level of −80 and a margin of 5, −76 is far
// but −74 is not. A missing signal gives earlyWarning.
std::string HeadsUpWarnings::pendingReasonName(const Status& status, double lockLevel) {
    if (status.pendingLockReason) return std::string(toText(*status.pendingLockReason));
    const bool nearLock = status.smoothedRSSI && *status.smoothedRSSI <= lockLevel + nearLockMargin;
    return nearLock ? "signalFar" : "earlyWarning";
}

// Runs once per tick in this order: derive and mark the levels, track the lock timer, set the
// warning minimum, step the heads-up state to a take-back or a warning, then pass the warned time
// to the monitor, end pauses and refresh the card.
void HeadsUpWarnings::tick(Uptime now) {
    auto& monitor = ports_.monitor;
    auto& learning = ports_.learning;
    const VelmorandCore::Date date = ports_.clock.wall();

    // The warn level is derived fresh each tick from the learned far threshold, the presence
    // profile and the wall date.
    const double lock = learning.effectiveSettings().farThreshold;
    const double warnLevel = VelmorandCore::WarnLevel::level(lock, learning.presenceProfile(), date);

    // The adaptive line is marked even when the setting turns it off, so the marks keep it while
    // the monitor is not given it.
    std::optional<double> adaptive = learning.refreshAdaptiveLockLine(date);
    learning.addLevelMark({.time = now,
                           .lock = lock,
                           .watch = learning.effectiveSettings().nearThreshold,
                           .warn = warnLevel,
                           .adaptive = adaptive});
    // Only a stored false hides it: a missing key or a value of another type leaves it on.
    if (VelmorandCore::storedBool(ports_.defaults, adaptiveLockEnabledKey) == false) adaptive.reset();
    monitor.setAdaptiveLevel(adaptive);

    const Status status = monitor.status().value();
    // The timer counts as running only while there is a deadline and a connection. A stop is
    // marked as a reset only in the armed phase; a stop in any other phase leaves no mark.
    const bool timerRunning = status.lockDeadline && status.isConnected;
    if (timerRunning && !wasTimerRunning_) {
        mark(MarkKind::timerStarted, now);
    } else if (!timerRunning && wasTimerRunning_ && status.phase == Phase::armed) {
        mark(MarkKind::timerReset, now);
    }
    wasTimerRunning_ = timerRunning;

    // With no canWarn hook, or when the hook says no, the minimum is zero.
    monitor.setWarningMinimum(canWarn && canWarn() ? warningMinimum : Seconds(0));

    // Only cancel and warn actions are acted on here; any other kind does neither.
    const auto action = headsUp_.step(status, warnLevel, status.holdingForWarning, now);
    if (action.kind() == VelmorandCore::HeadsUp::Action::Kind::cancel) takeBack(action.id(), status, now);
    const bool warnAttempted = action.kind() == VelmorandCore::HeadsUp::Action::Kind::warn;
    if (warnAttempted) warn(action.id(), status, lock, warnLevel, now);

    // Given after the step, so a warning made this tick is already counted, and one that failed to
    // send has already been forgotten by notSent.
    monitor.setWarningSentAt(headsUp_.stretchWarnedAt());
    ports_.pauses.endPauseWhenBack(now);
    updateCard(warnAttempted, now);
}

void HeadsUpWarnings::takeBack(std::uint16_t id, const Status& status, Uptime now) {
    note("heads-up " + std::to_string(id) + " taken back");
    ports_.diagnostics.log("heads-up taken back",
                           {{"after", lastWarnedUptime_ ? wholeSeconds(now - *lastWarnedUptime_) + "s" : "-"},
                            {"signal", signalText(status)},
                            {"phase", std::string(toText(status.phase))}});
    // Marked only when the last warning reached the phone and the phase is armed.
    if (lastWarningSent_ && status.phase == Phase::armed) mark(MarkKind::takenBack, now);
    // An answer that comes after the take-back still files the warning it was for.
    if (warnedSnapshot_) endedWarningSnapshot_ = std::exchange(warnedSnapshot_, std::nullopt);
    hideCard();
    ledger_.markTakenBack(id, ports_.clock.wall());
    // The lock this warning ended in is being carried out: the phone hears once that is settled.
    if (ledger_.isLocked(id)) {
        deferredTakeBack_ = id;
    } else {
        send(HeadsUpMessage::Kind::cancel, id);
    }
}

void HeadsUpWarnings::warn(std::uint16_t id, const Status& status, double lockLevel, double warnLevel, Uptime now) {
    // A new warning drops any take-back still waiting on a lock, so settleDeferredTakeBack never
    // cancels a warning it was not for.
    deferredTakeBack_.reset();
    // Taken before sending, because an answer later files this snapshot through fileWarningAnswer;
    // notSent drops it again when sending fails.
    warnedSnapshot_ = LockSnapshot{
        .reason = pendingReasonName(status, lockLevel),
        .at = ports_.clock.wall(),
        .settings = ports_.preferences.engine().value(),
        .smoothed = status.smoothedRSSI,
        .raw = status.rawRSSI,
        .trace = ports_.learning.lockTrace(status, ports_.clock.uptime()),
    };
    // With no onHeadsUp hook set, the warning counts as not sent.
    const bool sent = onHeadsUp && onHeadsUp(HeadsUpMessage{.kind = HeadsUpMessage::Kind::warning, .id = id});
    lastWarningSent_ = sent;
    cardTracker_.start(sent, now);
    if (!sent) return notSent(id, now);

    // Only a warning that reached the phone is opened in the ledger.
    ledger_.open(id);
    note("heads-up " + std::to_string(id) + " sent");
    ports_.diagnostics.log("heads-up sent", {{"trigger", triggerWord(status, now)},
                                             {"signal", signalText(status)},
                                             {"lockLevel", wholeDecibels(lockLevel)},
                                             {"warnLevel", wholeDecibels(warnLevel)},
                                             {"lockIn", lockInText(status, now)}});
    lastWarnedUptime_ = now;
    mark(MarkKind::sent, now);
}

// Forgotten, so that the next tick may try again; the issue is kept for the lock decision, and
// the record of it is written at most once per spacing. Its snapshot goes too: with no warning
// out, a press on the card has nothing to file.
void HeadsUpWarnings::notSent(std::uint16_t id, Uptime now) {
    headsUp_.forgetWarning();
    warnedSnapshot_.reset();
    const auto issue = headsUpBlocker ? headsUpBlocker() : std::nullopt;
    if (issue) lastHeadsUpIssue_ = std::pair(*issue, now);
    // If the spacing were 60 s, failures at 0, 30 and 61 s would be logged at 0 and 61 only, while
    // the issue would be updated each time.
    if (now - lastNotSentNoteAt_ < notSentNoteSpacing) return;
    lastNotSentNoteAt_ = now;
    note("heads-up " + std::to_string(id) +
         " not sent: " + (issue ? std::string(VelmorandCore::explanation(*issue)) : "no reason found"));
    ports_.diagnostics.log("heads-up not sent", {{"why", LinkSupport::issueText(issue)}});
    mark(MarkKind::notSent, now);
}

void HeadsUpWarnings::updateCard(bool warnAttempted, Uptime now) {
    // Reads the monitor's status again rather than using the one the tick began with, since the
    // warning minimum and the warned time were set after that read.
    card_.set(cardTracker_.update(warnAttempted, headsUp_.stretchWarnedAt(), ports_.monitor.status().value(),
                                  ports_.preferences.lockNoticeEnabled().value(),
                                  ports_.monitor.warningMinimum().value(), now));
}

void HeadsUpWarnings::hideCard() {
    cardTracker_.stop();
    card_.set(std::nullopt);
}

// Gives the time since the warning when one is out and not in the future; for example, a warning
// at 100 s and a lock at 112 s give a lead of 12 s. Otherwise it gives the last reason a warning
// could not go out, if that reason is within issueMemory, and otherwise nothing.
HeadsUpWarnings::Lead HeadsUpWarnings::leadAt(Uptime now) const {
    if (const auto warnedAt = headsUp_.stretchWarnedAt(); warnedAt && now - *warnedAt >= Seconds(0)) {
        return {.lead = now - *warnedAt};
    }
    if (lastHeadsUpIssue_ && now - lastHeadsUpIssue_->second <= issueMemory) return {.why = lastHeadsUpIssue_->first};
    return {};
}

void HeadsUpWarnings::lockDecided(bool learnable) {
    // Only a learnable lock is marked in the ledger; the card hides either way.
    if (learnable) ledger_.markLocked(ports_.clock.wall());
    hideCard();
}

void HeadsUpWarnings::settleDeferredTakeBack() {
    // Pending locks are reverted before the deferred cancel goes out, and the id is taken out of
    // its field so it is sent at most once.
    ledger_.revertPendingLocks(ports_.clock.wall());
    if (const auto id = std::exchange(deferredTakeBack_, std::nullopt)) send(HeadsUpMessage::Kind::cancel, *id);
}

void HeadsUpWarnings::fileHeldAnswer(std::uint16_t lockID) {
    // Gives the answer held during this lock, if any; its second part is the verdict passed to
    // learning.
    const auto held = ledger_.fileLock(lockID);
    if (!held) return;
    note("heads-up: answer given during the lock counted for lock " + std::to_string(lockID));
    ports_.learning.handleFeedback(lockID, held->second);
}

void HeadsUpWarnings::send(HeadsUpMessage::Kind kind, std::uint16_t id) {
    // The result is discarded, so a follow-up message that fails is not retried.
    if (onHeadsUp) (void)onHeadsUp(HeadsUpMessage{.kind = kind, .id = id});
}

void HeadsUpWarnings::mark(MarkKind kind, Uptime time) { ports_.learning.addHeadsUpMark(kind, time); }

}  // namespace Velmorand
