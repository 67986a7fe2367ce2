// Answers to heads-up warnings, from the phone or from the desktop's card, as the warning
// ledger rules on them.

#include <string>

#include "Velmorand/link/HeadsUpWarnings.hpp"

namespace Velmorand {

using VelmorandCore::HeadsUpAnswer;
using VelmorandCore::HeadsUpMessage;
using VelmorandCore::LockVerdict;
using VelmorandCore::WarningLedger;

void HeadsUpWarnings::handleHeadsUpAnswer(HeadsUpAnswer answer, std::uint16_t id, bool fromPhone) {
    const auto side = fromPhone ? VelmorandCore::AnswerSide::phone : VelmorandCore::AnswerSide::mac;
    const auto verdict = ledger_.recordAnswer(answer, id, side, ports_.clock.wall());
    // A used answer tells the phone so, or, from the card, takes the phone's warning back; an
    // unused one is news only to the phone that sent it.
    const auto used = [&] { send(fromPhone ? HeadsUpMessage::Kind::answered : HeadsUpMessage::Kind::cancel, id); };
    const auto replyToPhone = [&](HeadsUpMessage::Kind kind) {
        if (fromPhone) send(kind, id);
    };

    using Kind = WarningLedger::Verdict::Kind;
    switch (verdict.kind()) {
        case Kind::apply:
            if (!headsUp_.isActive(id)) {
                note("heads-up answer ignored: not for the warning showing");
                return replyToPhone(HeadsUpMessage::Kind::ignored);
            }
            headsUp_.end(id);
            used();
            hideCard();
            return carryOut(answer, fromPhone);
        case Kind::merged:
            note("heads-up: same answer again, merged");
            return replyToPhone(HeadsUpMessage::Kind::answered);
        case Kind::conflict:
            note("heads-up: a different answer had already been used, this one dropped quietly");
            return replyToPhone(HeadsUpMessage::Kind::answered);
        case Kind::holdForLock:
            note("heads-up: answered while the lock was being carried out, counted when it is filed");
            return used();
        case Kind::countForEnded:
            note("heads-up: still at my Mac, counted for the warning that had already ended");
            // Taken out of its field first, so that it is filed at most once.
            if (auto snapshot = std::exchange(endedWarningSnapshot_, std::nullopt)) {
                ports_.learning.handleFeedback(ports_.learning.recordLock(*snapshot), LockVerdict::mistake);
            }
            return used();
        case Kind::unusable:
            note("heads-up answer not used: too late or not for a warning the Mac knows");
            return replyToPhone(HeadsUpMessage::Kind::ignored);
        case Kind::countForLock:
            note(verdict.lockVerdict() == LockVerdict::good
                     ? "heads-up: walked away, counted for the lock that had already happened"
                     : "heads-up: still at my Mac, counted for the lock that had already happened");
            ports_.learning.handleFeedback(verdict.lockID(), verdict.lockVerdict());
            return used();
    }
}

// A pause from an answer is always the phone's, and is neither filed nor counted.
void HeadsUpWarnings::carryOut(HeadsUpAnswer answer, bool fromPhone) {
    switch (answer) {
        case HeadsUpAnswer::lockNow:
            note("heads-up: walked away, lock now");
            fileWarningAnswer(LockVerdict::good);
            if (ports_.lockNow) ports_.lockNow();
            return;
        case HeadsUpAnswer::stillHere:
            note(fromPhone ? "heads-up: still at my Mac" : "heads-up: still at my Mac (Mac card)");
            fileWarningAnswer(LockVerdict::mistake);
            headsUp_.clearTimes();
            ports_.monitor.handle(VelmorandCore::Event::stillHere());
            return;
        case HeadsUpAnswer::pause:
            warnedSnapshot_.reset();
            note("heads-up: pause for an hour");
            ports_.pauses.startPause(60, VelmorandCore::PauseInitiator::phone, "", false);
            return;
        case HeadsUpAnswer::dontLockThisTime:
            note("heads-up: don't lock this time");
            warnedSnapshot_.reset();
            ports_.pauses.startPause(60, VelmorandCore::PauseInitiator::phone, "", true);
            return;
    }
}

void HeadsUpWarnings::fileWarningAnswer(LockVerdict verdict) {
    auto snapshot = std::exchange(warnedSnapshot_, std::nullopt);
    if (!snapshot) return;
    ports_.learning.handleFeedback(ports_.learning.recordLock(*snapshot), verdict);
}

void HeadsUpWarnings::stillHereWithoutWarning() {
    fileWarningAnswer(LockVerdict::mistake);
    headsUp_.clearTimes();
    ports_.monitor.handle(VelmorandCore::Event::stillHere());
    hideCard();
}

// A press in the card's first half second is taken for a stray click, not an answer.
void HeadsUpWarnings::stillHereFromMacCard() {
    if (!cardTracker_.shownLongEnough(ports_.clock.uptime())) return;
    if (const auto id = headsUp_.activeID()) return handleHeadsUpAnswer(HeadsUpAnswer::stillHere, *id, false);
    note("heads-up: still at my Mac (Mac card), no warning had gone out");
    stillHereWithoutWarning();
}

}  // namespace Velmorand
