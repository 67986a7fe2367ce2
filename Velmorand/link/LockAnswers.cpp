// The phone's answers on locks turned into journaled, undoable learning steps, the follow-ups
// on them, undo, and the user's own changes of the levels.

#include <string>

#include "Velmorand/link/LinkSupport.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "VelmorandCore/engine/AnswerOutcome.hpp"
#include "VelmorandCore/engine/SettingsHealth.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace Velmorand {

using LinkSupport::wholeNumber;
using VelmorandCore::FastDropState;
using VelmorandCore::FeedbackOutcome;
using VelmorandCore::FeedbackRecord;
using VelmorandCore::IdleLockState;
using VelmorandCore::LockContext;
using VelmorandCore::LockReason;
using VelmorandCore::LockVerdict;
using VelmorandCore::PresenceProfile;
using VelmorandCore::SensitivityLearning;

namespace {

// Any verdict other than good reads as "mistake".
std::string verdictWord(LockVerdict verdict) { return verdict == LockVerdict::good ? "right" : "mistake"; }

// A date that cannot be formatted reads "?".
std::string dateText(VelmorandCore::Date date) { return VelmorandCore::iso8601Text(date).value_or("?"); }

std::string outcomeText(const FeedbackOutcome& outcome) {
    // Only movedFarther carries an amount.
    if (outcome.kind == FeedbackOutcome::Case::movedFarther) {
        return "movedFarther(by: " + std::to_string(outcome.by) + ")";
    }
    return std::string(toText(outcome.kind));
}

std::string describeLock(const std::optional<LockContext>& lock) {
    if (!lock) return "no details";
    // A missing smoothed reading shows "?". The levels are cut toward zero, so a lock level of
    // -75.8 reads "-75".
    return "smoothed " + (lock->smoothed ? VelmorandCore::formatFixed(*lock->smoothed, 1) : "?") + " dBm, lock level " +
           wholeNumber(lock->settings.farThreshold) + " dBm, lock after " + wholeNumber(lock->settings.farDelay) + " s";
}

// Takes back the rule's undoable adjustment; observers hear of it only when there was one.
template <class State>
std::optional<std::uint16_t> undoRuleChange(VelmorandCore::Observable<State>& state, VelmorandCore::Date now) {
    if (!state.value().undoableAdjustment(now)) return std::nullopt;
    std::optional<std::uint16_t> lockID;
    state.modify([&](State& value) { lockID = value.undo(now); });
    return lockID;
}

std::string ruleNote(std::string_view rule, double drop, double rise, std::uint16_t lockID) {
    // The old value is the new drop minus the rise; for example, drop 12 and rise 4 read "needs a
    // 12 dB fall, was 8 dB".
    return "learning: the " + std::string(rule) + " now needs a " + wholeNumber(drop) + " dB fall, was " +
           wholeNumber(drop - rise) + " dB, because you said lock " + std::to_string(lockID) + " was a mistake";
}

}  // namespace

void LockLearning::handleFeedback(std::uint16_t lockID, LockVerdict verdict) {
    using Kind = VelmorandCore::LockLedger::Resolution::Kind;
    const Date now = ports_.clock.wall();
    // The ledger decides the case: recorded for a first answer on a known lock, unmatched for an
    // unknown lock, duplicate for a repeat.
    const auto resolution = ledger_.resolve(lockID, verdict, now);
    std::optional<FeedbackOutcome> outcome;
    switch (resolution.kind) {
        case Kind::recorded: {
            const FeedbackRecord& record = *resolution.record;
            // The ledger is saved once for the verdict and again after setOutcome, so the stored
            // entry ends up carrying its outcome.
            saveLedger();
            appendJSONLine(record.jsonString(), feedbackFile);
            // Test-notice locks are journaled and learned from like others, but onVerdict never
            // hears of them.
            const bool isTest = record.lock && record.lock->reason.is(VelmorandCore::ContextReason::Tag::testNotice);
            if (record.lock && !isTest && onVerdict) onVerdict(verdict, record.lock->at);
            writeNote("feedback: " + verdictWord(verdict) + " for the lock at " +
                      (record.lock ? dateText(record.lock->at) : "?") + ", " + describeLock(record.lock) + "; heard " +
                      dateText(now));
            // The note above is written first, so it describes the lock as it was before learning.
            outcome = applyFeedbackLearning(record, now);
            ledger_.setOutcome(*outcome, lockID);
            saveLedger();
            writeNote("outcome for lock " + std::to_string(lockID) + ": " + outcomeText(*outcome));
            break;
        }
        case Kind::unmatched:
            // An unknown lock is still journaled, but nothing is learned from it and it reports
            // notApplied.
            appendJSONLine(resolution.record->jsonString(), feedbackFile);
            writeNote("feedback: " + verdictWord(verdict) + " for lock " + std::to_string(lockID) +
                      ", which Velmorand no longer remembers");
            outcome = FeedbackOutcome::of(FeedbackOutcome::Case::notApplied);
            break;
        case Kind::duplicate:
            // Acknowledged again with what the first answer did; neither journaled nor learned from.
            outcome = ledger_.outcome(lockID);
            writeNote("feedback again: " + verdictWord(verdict) + " for lock " + std::to_string(lockID) +
                      " (already recorded)");
            break;
    }
    // Every case is acknowledged; an outcome goes out only when there is one worth sending and a
    // handler is installed.
    if (sendAck) sendAck(lockID);
    if (outcome && outcome->isWorthSending() && sendOutcome) sendOutcome({.lockID = lockID, .outcome = *outcome});
}

FeedbackOutcome LockLearning::applyFeedbackLearning(const FeedbackRecord& record, Date now) {
    // Without lock context there is nothing to learn from, and learning state is not saved either.
    if (!record.lock) return FeedbackOutcome::of(FeedbackOutcome::Case::notApplied);
    const LockContext& lock = *record.lock;
    // The lock level is read before learning, so answerOutcome can compare the level before and
    // after.
    const double lockBefore = ports_.preferences.engine().value().farThreshold;
    double increase = 0;
    // Only a mistake with a smoothed reading learns anything; a good answer still saves learning
    // and gets an outcome.
    if (record.verdict == LockVerdict::mistake && lock.smoothed) increase = learnFromMistake(lock, *lock.smoothed, now);
    saveLearning();
    return VelmorandCore::answerOutcome(record.verdict, lock, lockBefore,
                                        ports_.preferences.engine().value().farThreshold, increase);
}

double LockLearning::learnFromMistake(const LockContext& lock, double smoothed, Date now) {
    const std::uint16_t id = lock.id();
    const auto reason = lock.reason.lockReason();
    // These three reasons share the early-lock rule. fastDrop stops there, while the other two
    // also record a presence mistake and reapply the levels.
    if (reason == LockReason::signalFar || reason == LockReason::adaptiveLevel || reason == LockReason::fastDrop) {
        const bool wasFastDrop = reason == LockReason::fastDrop;
        const auto fall = FastDropState::observedFall(lock.trace);
        double rise = 0;
        // The drop only ever rises: a fall-based target under the drop in force changes nothing.
        fastDropState_.modify([&](FastDropState& state) { rise = state.raise(wasFastDrop, fall, id, now); });
        // Nothing is saved, noted or published unless the drop actually rose.
        if (rise > 0) {
            saveFastDropState();
            writeNote(ruleNote("early lock", fastDropState_.value().rule.drop, rise, id));
            effectiveSettingsChanged();
        }
        if (!wasFastDrop) {
            presence_.modify([&](PresenceProfile& presence) { presence.recordMistake(lock.at, id, smoothed); });
            savePresence();
            applyLevels("you said the lock at " + wholeNumber(smoothed) + " dBm was a mistake", id);
        }
        return rise;
    }
    // An idle lock raises only the idle rule, through the same observed-fall measure.
    if (reason == LockReason::idleAway) {
        const auto fall = FastDropState::observedFall(lock.trace);
        double rise = 0;
        idleLockState_.modify([&](IdleLockState& state) { rise = state.raise(fall, id, now); });
        if (rise > 0) {
            saveIdleLockState();
            writeNote(ruleNote("idle rule", idleLockState_.value().drop, rise, id));
            effectiveSettingsChanged();
        }
        return rise;
    }
    // An early-warning answer changes where the warning starts; no rule rises, so the increase
    // stays 0.
    if (lock.reason.is(VelmorandCore::ContextReason::Tag::earlyWarning)) {
        presence_.modify([&](PresenceProfile& presence) { presence.recordWarningMistake(lock.at, id, smoothed); });
        savePresence();
        writeNote("learning: the early warning now starts under " + wholeNumber(smoothed) +
                  " dBm, because you said you were still at your Mac");
    }
    // Any other reason learns nothing.
    return 0;
}

void LockLearning::keepChange(std::uint16_t lockID) {
    // False means the ledger no longer knows the lock, so nothing is saved.
    if (!ledger_.markChangeKept(lockID)) {
        writeNote("the user kept the change after lock " + std::to_string(lockID) +
                  ", which Velmorand no longer remembers");
        return;
    }
    saveLedger();
    writeNote("the change after lock " + std::to_string(lockID) + " was kept by the user (nothing changed)");
}

bool LockLearning::undoWarningChange(std::uint16_t lockID) {
    const Date now = ports_.clock.wall();
    bool undone = false;
    presence_.modify([&](PresenceProfile& presence) { undone = presence.takeBackWarningMistake(lockID, now); });
    // False when the presence profile holds no warning mistake for this lock; only then is nothing
    // saved.
    if (!undone) {
        writeNote("learning: no early-warning answer to undo for lock " + std::to_string(lockID));
        return false;
    }
    savePresence();
    writeNote("learning: undone by the user; the early warning starts where it did before the answer on lock " +
              std::to_string(lockID));
    return true;
}

std::optional<SensitivityLearning::Nudge> LockLearning::undoableNudge() const {
    return learning_.value().activeNudge(ports_.preferences.engine().value(), ports_.clock.wall());
}

std::optional<IdleLockState::Adjustment> LockLearning::undoableIdleAdjustment() const {
    return idleLockState_.value().undoableAdjustment(ports_.clock.wall());
}

bool LockLearning::hasUndoableChange() const { return learnedChangeAt().has_value(); }

std::optional<VelmorandCore::Date> LockLearning::learnedChangeAt() const {
    // The first undoable change wins, in order: nudge, early-lock rule, idle rule.
    if (const auto nudge = undoableNudge()) return nudge->at;
    if (const auto fastDrop = fastDropState_.value().undoableAdjustment(ports_.clock.wall())) return fastDrop->at;
    if (const auto idle = undoableIdleAdjustment()) return idle->at;
    return std::nullopt;
}

std::optional<std::uint16_t> LockLearning::learnedChangeLockID() const {
    // A nudge that retracts no lock falls through to the rule adjustments, so the id may come from
    // a different change than the date from learnedChangeAt.
    if (const auto nudge = undoableNudge(); nudge && nudge->retractsLockID) return nudge->retractsLockID;
    if (const auto fastDrop = fastDropState_.value().undoableAdjustment(ports_.clock.wall())) return fastDrop->lockID;
    if (const auto idle = undoableIdleAdjustment()) return idle->lockID;
    return std::nullopt;
}

// Nothing undoable changes nothing, observers included, and writes no note.
void LockLearning::undoLastNudge() {
    const auto nudge = undoableNudge();
    if (!nudge) return;
    const auto stored = ports_.preferences.engine().value();
    const Date now = ports_.clock.wall();
    std::optional<VelmorandCore::Settings> before;
    learning_.modify([&](SensitivityLearning& learning) { before = learning.undoNudge(stored, now); });
    // No earlier settings from undoNudge leaves the presence profile, the stored levels and the
    // notes untouched.
    if (!before) return;
    // Only a nudge tied to a lock removes the mistakes recorded for that lock.
    if (const auto lockID = nudge->retractsLockID) {
        presence_.modify([&](PresenceProfile& presence) { presence.removeMistakes(*lockID); });
        savePresence();
    }
    // The levels come back as they were stored, except a lock level under the lowest, which an
    // earlier version may have stored: that one comes back raised, the watch level above it.
    const bool underLowest = before->farThreshold < VelmorandCore::SettingsHealth::lowestLockLevel;
    storeLearnedSettings(underLowest ? VelmorandCore::SettingsHealth::withLevelFloors(*before) : *before);
    writeNote("learning: undone by the user; paused for a week");
    effectiveSettingsChanged();
    saveLearning();
}

// Undoing a rule's adjustment does not pause learning.
void LockLearning::undoLearnedChange() {
    // A nudge is undone first; otherwise the early-lock rule, then the idle rule. Only the nudge
    // undo pauses learning.
    if (undoableNudge()) return undoLastNudge();
    const Date now = ports_.clock.wall();
    if (const auto lockID = undoRuleChange(fastDropState_, now)) {
        saveFastDropState();
        writeNote("learning: undone by the user; the early lock needs the same walk away as before (lock " +
                  std::to_string(*lockID) + ")");
        effectiveSettingsChanged();
    } else {
        // The idle adjustment is tried only when no early-lock adjustment was undone.
        undoIdleAdjustment();
    }
}

void LockLearning::undoIdleAdjustment() {
    if (const auto lockID = undoRuleChange(idleLockState_, ports_.clock.wall())) {
        saveIdleLockState();
        writeNote("learning: undone by the user; the idle rule needs the same fall as before (lock " +
                  std::to_string(*lockID) + ")");
        effectiveSettingsChanged();
    }
}

void LockLearning::restartLearning() {
    const Date now = ports_.clock.wall();
    // Forgets the nudge, but the stored levels stay as they are.
    learning_.modify([now](SensitivityLearning& learning) { learning.forgetNudge(now); });
    saveLearning();
}

void LockLearning::lockDistanceSetByHand() {
    const auto stored = ports_.preferences.engine().value();
    const Date now = ports_.clock.wall();
    bool restarted = false;
    presence_.modify([&](PresenceProfile& presence) { restarted = presence.acceptManualSettings(stored, now); });
    // When acceptManualSettings reports no restart, nothing is saved, published or logged.
    if (!restarted) return;
    savePresence();
    effectiveSettingsChanged();
    writeNote("safety: the lock distance was set by hand, so earlier readings no longer limit it");
    ports_.diagnostics.log("lock distance set by hand: earlier readings no longer limit it");
}

}  // namespace Velmorand
