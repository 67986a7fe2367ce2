/*
 * Routes the phone's requests, as the scanner hands them over, to the lock coordinator, the
 * preferences and learning, and answers most of them with a settings echo. The constructor
 * installs the scanner's hooks, then the coordinator's hooks, then the observers that drive the
 * debounced echo. Settings, pause and lock requests mark the link as listening, so later changes
 * are mirrored to the phone until the link drops. A settings change goes through the current
 * settings' apply, and only the fields that actually differ are written back. Debug notes are
 * written only while the debug log preference is on.
 */
#include "Velmorand/link/PhoneSettingsLink.hpp"

#include <utility>
#include <variant>

#include "VelmorandCore/support/Overloaded.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

std::string flagText(bool value) { return value ? "true" : "false"; }

// A change as the debug log names it: its case, then its value in parentheses.
std::string changeText(const SettingsChange& change) {
    // For example, a pause change to true reads "paused(true)" and an undo reads "undoLearned".
    return std::visit(
        Overloaded{
            [](const SettingsChange::Paused& c) { return "paused(" + flagText(c.value) + ")"; },
            [](const SettingsChange::LockLevel& c) { return "lockLevel(" + std::to_string(c.level) + ")"; },
            [](const SettingsChange::LockNotice& c) { return "lockNotice(" + flagText(c.value) + ")"; },
            [](const SettingsChange::LearnFromFeedback& c) { return "learnFromFeedback(" + flagText(c.value) + ")"; },
            [](const SettingsChange::UndoLearned&) { return std::string("undoLearned"); },
        },
        change.value);
}

// A pause action as the debug log names it; an open-ended pause's minutes read nil.
std::string actionText(const PauseRequestMessage::Action& action) {
    return std::visit(
        Overloaded{
            [](const PauseRequestMessage::Pause& a) {
                // A five-minute pause reads "pause(minutes: Optional(5))"; one without minutes
                // reads "pause(minutes: nil)".
                const std::string minutes = a.minutes ? "Optional(" + std::to_string(*a.minutes) + ")" : "nil";
                return "pause(minutes: " + minutes + ")";
            },
            [](const PauseRequestMessage::Extend& a) { return "extend(minutes: " + std::to_string(a.minutes) + ")"; },
            [](const PauseRequestMessage::Resume&) { return std::string("resume"); },
        },
        action);
}

LockResultMessage::Result lockResult(const LockOutcome::Result& result) {
    switch (result.kind()) {
        case LockOutcome::Result::Kind::locked: return LockResultMessage::Result::locked;
        case LockOutcome::Result::Kind::alreadyLocked: return LockResultMessage::Result::alreadyLocked;
        // A kind that is neither locked nor already locked leaves the switch and is reported as
        // could not lock.
        case LockOutcome::Result::Kind::notLocked: break;
    }
    return LockResultMessage::Result::couldNotLock;
}

}  // namespace

// The computer name is read once here and read again only when the phone asks for the settings
// without a change.
PhoneSettingsLink::PhoneSettingsLink(Ports ports) : ports_(std::move(ports)), macName_(readComputerName()) {
    installScannerHooks();
    installCoordinatorHooks();
    observeChanges();
}

// Takes any pending echo timer off the loop so it does not fire after the link is gone.
PhoneSettingsLink::~PhoneSettingsLink() { cancelEcho(); }

// Only the paired phone's own connection reaches these: the scanner sees to that.
void PhoneSettingsLink::installScannerHooks() {
    auto& scanner = ports_.scanner;
    scanner.onSettingsRequest =
        lifetime_.guard([this](const SettingsRequest& request) { answerSettingsRequest(request); });
    scanner.onPauseRequest =
        lifetime_.guard([this](const PauseRequestMessage& request) { applyPauseRequest(request); });
    // Heads-up answers are the coordinator's, with or without this link.
    scanner.onHeadsUpAnswer = [&lock = ports_.lock](const HeadsUpAnswerMessage& message) {
        // The answer goes straight to the coordinator, so it is not guarded by this link's
        // lifetime.
        lock.handleHeadsUpAnswer(message.answer, message.id, true);
    };
    scanner.onFollowUpAnswer =
        lifetime_.guard([this](const FollowUpAnswerMessage& message) { handleFollowUpAnswer(message); });
    scanner.onLockRequest = lifetime_.guard([this] { lockForPhone(); });
}

// The hooks ask the preferences and the scanner, never the link, so they outlive it.
void PhoneSettingsLink::installCoordinatorHooks() {
    auto& preferences = ports_.preferences;
    auto& scanner = ports_.scanner;
    auto& lock = ports_.lock;
    // A switched-off notice wins over any write channel issue; otherwise the scanner's own status
    // decides.
    lock.headsUpBlocker = [&preferences, &scanner]() -> std::optional<HeadsUpIssue> {
        if (!preferences.lockNoticeEnabled().value()) return HeadsUpIssue::noticeOff;
        return scanner.writeChannelStatus();
    };
    lock.canWarn = [&preferences, &scanner] {
        return preferences.lockNoticeEnabled().value() &&
               passes(PeerVersionGate::headsUpFrames, scanner.phoneHello().value());
    };
    lock.onHeadsUp = [&preferences, &scanner](const HeadsUpMessage& message) {
        // Only warnings are held back when the notice is off; other kinds still go out, and the
        // scanner's send result is returned.
        if (message.kind == HeadsUpMessage::Kind::warning && !preferences.lockNoticeEnabled().value()) return false;
        return scanner.sendHeadsUp(message);
    };
    lock.pauses().onPauseNotice = [&scanner](const PauseNoticeMessage& notice) {
        // A phone below the pause frames gate gets no notice, and nothing else reports the drop.
        if (passes(PeerVersionGate::pauseFrames, scanner.phoneHello().value()))
            scanner.heartbeat().sendPauseNotice(notice);
    };
}

// Requests from the phone.

void PhoneSettingsLink::answerSettingsRequest(const SettingsRequest& request) {
    isListening_ = true;
    // Stored before the echo so that makeState carries this request's sequence number back.
    ackedSeq_ = request.seq;
    if (const auto& change = request.kind.requestedChange()) {
        applySettingsChange(*change);
    } else {
        // A request with no change is a plain ask, so the name is refreshed for the echo.
        macName_ = readComputerName();
        note("iPhone asked for the settings");
    }
    // Whatever came of it, the echo tells the phone, with its sequence number.
    sendState();
}

void PhoneSettingsLink::applySettingsChange(const SettingsChange& change) {
    // The snapshot taken before applying is what each field below is compared against.
    const UserSettings current = currentUserSettings();
    const auto outcome = current.apply(change);
    const std::string text = changeText(change);
    switch (outcome.kind()) {
        case UserSettings::Outcome::Kind::undoLearned: {
            // The lock id is taken before the undo runs and falls back to 0 when learning holds
            // none.
            const auto lockID = ports_.learning.learnedChangeLockID().value_or(0);
            ports_.learning.undoLearnedChange();
            ports_.scanner.sendOutcome(lockID, FeedbackOutcome::of(FeedbackOutcome::Case::undone));
            note("iPhone undid the learned change");
            return;
        }
        // Nothing is written and no outcome is sent; the caller's echo still goes out.
        case UserSettings::Outcome::Kind::unchanged: note("iPhone asked for " + text + ", already so"); return;
        case UserSettings::Outcome::Kind::rejected:
            // Only a refused undo is answered; any other refusal shows in the echo.
            if (std::holds_alternative<SettingsChange::UndoLearned>(change.value))
                ports_.scanner.sendOutcome(0, FeedbackOutcome::of(FeedbackOutcome::Case::cannotUndo));
            note("refused iPhone request " + text);
            return;
        case UserSettings::Outcome::Kind::set: break;
    }
    const UserSettings& next = *outcome.settings();
    // The pause is only toggled when it differs from both the snapshot and the live pause state,
    // so a pause that changed in between is not started or ended twice.
    if (next.paused != current.paused && next.paused != ports_.lock.pause().value().isPaused) {
        if (next.paused)
            ports_.lock.startPause(std::nullopt, PauseInitiator::phone, "", false);
        else
            ports_.lock.endPause(false);
    }
    if (next.lockNotice != current.lockNotice) ports_.preferences.setLockNoticeEnabled(next.lockNotice);
    // The phone's level counts as the user's own choice, so learning hears of it as one.
    if (!(next.engine == current.engine)) ports_.preferences.setEngine(next.engine);
    note("iPhone changed " + text);
}

void PhoneSettingsLink::applyPauseRequest(const PauseRequestMessage& request) {
    isListening_ = true;
    auto& lock = ports_.lock;
    // Each action maps to exactly one coordinator call; its result is not checked here, and the
    // echo afterwards shows the phone what came of it.
    std::visit(
        Overloaded{
            [&](const PauseRequestMessage::Pause& a) { lock.startPause(a.minutes, PauseInitiator::phone, "", false); },
            [&](const PauseRequestMessage::Extend& a) { lock.extendPause(a.minutes); },
            [&](const PauseRequestMessage::Resume&) { lock.endPause(false); },
        },
        request.action);
    note("iPhone asked for " + actionText(request.action));
    sendState();
}

void PhoneSettingsLink::handleFollowUpAnswer(const FollowUpAnswerMessage& message) {
    switch (message.answer) {
        // Keeping a change sends no outcome back to the phone.
        case FollowUpAnswerMessage::Answer::keep: ports_.learning.keepChange(message.lockID); return;
        case FollowUpAnswerMessage::Answer::undoWarning: break;
    }
    // A successful undo is reported under the message's lock id, a failed one under 0.
    if (ports_.learning.undoWarningChange(message.lockID)) {
        ports_.scanner.sendOutcome(message.lockID, FeedbackOutcome::of(FeedbackOutcome::Case::warningUndone));
    } else {
        ports_.scanner.sendOutcome(0, FeedbackOutcome::of(FeedbackOutcome::Case::cannotUndoWarning));
    }
}

// No echo follows: a lock's change of the engine's status reaches the phone through the
// debounced one.
void PhoneSettingsLink::lockForPhone() {
    isListening_ = true;
    note("iPhone asked to lock the Mac");
    const auto report = [this](LockResultMessage::Result result) {
        if (phonePasses(PeerVersionGate::lockResult)) ports_.scanner.heartbeat().sendLockResult(result);
    };
    // When the session is already locked, lockNow is not called and the phone is told at once.
    if (ports_.session.isLocked()) return report(LockResultMessage::Result::alreadyLocked);
    // The report closure is copied into the guarded callback, so the outcome is reported only
    // while this link still lives and the phone passes the lock result gate.
    ports_.lock.lockNow(lifetime_.guard([report](const LockOutcome& outcome) { report(lockResult(outcome.result)); }));
}

bool PhoneSettingsLink::phonePasses(PeerVersionGate gate) const {
    // The gate is checked against whatever hello the scanner last stored for the phone.
    return passes(gate, ports_.scanner.phoneHello().value());
}

// The debug log's reader splits lines at every break it knows, so the note carries none.
void PhoneSettingsLink::note(std::string_view text) {
    // Returns before building any text when the debug log is off.
    if (!ports_.preferences.debugLogEnabled().value()) return;
    ports_.debugLog.write("# " + oneLine("phone settings: " + std::string(text)));
}

// A computer name the network cannot give becomes empty text.
std::string PhoneSettingsLink::readComputerName() const { return ports_.network.computerName().value_or(""); }

}  // namespace Velmorand
