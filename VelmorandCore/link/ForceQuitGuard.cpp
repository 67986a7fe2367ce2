#include "VelmorandCore/link/ForceQuitGuard.hpp"

#include <utility>

#include "VelmorandCore/link/LockNotice.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore {
namespace {

using Event = ForceQuitPolicy::Event;
using Answer = HeadsUpAnswerMessage::Answer;

// The phone's store keeps these values as bare JSON; anything else reads as missing.
template <class T, class Read>
std::optional<T> readStored(const KeyValueStore& store, std::string_view key, Read read) {
    const auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    const auto value = json::parse(*bytes);
    if (!value) return std::nullopt;
    try {
        return read(*value);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<ForceQuitGuard::NotifiedLock> storedNotifiedLock(const KeyValueStore& store) {
    const auto id = readStored<std::uint16_t>(store, ForceQuitGuard::lastNotifiedLockIDKey,
                                              [](const Json& j) { return json::toInteger<std::uint16_t>(j); });
    const auto at = readStored<Date>(store, ForceQuitGuard::lastNotifiedLockAtKey,
                                     [](const Json& j) { return json::toDate(j, DateForm::secondsSince2001); });
    if (!id || !at) return std::nullopt;
    return ForceQuitGuard::NotifiedLock{*id, *at};
}

bool isUndoAnswer(FeedbackOutcome::Case kind) {
    using Case = FeedbackOutcome::Case;
    return kind == Case::undone || kind == Case::cannotUndo || kind == Case::warningUndone ||
           kind == Case::cannotUndoWarning;
}

}  // namespace

std::string_view ForceQuitGuard::stoppedTitle() {
    static const std::string_view title = localized("Velmorand needs to be open");
    return title;
}

std::string_view ForceQuitGuard::stoppedBody() {
    static const std::string_view body = localized(
        "Your Mac can’t see your iPhone right now, so Velmorand won’t lock it when you walk away. Open Velmorand to "
        "reconnect.");
    return body;
}

ForceQuitGuard::ForceQuitGuard(NotificationScheduling& center, KeyValueStore& defaults, WallClock now, Options options)
    : center_(center),
      defaults_(defaults),
      now_(std::move(now)),
      isEnabled_(options.isEnabled),
      macHasConnected_(readStored<bool>(defaults, macHasConnectedKey, json::toBool).value_or(false)),
      policy_{options.graceInterval, options.isPaused, false, false, false},
      lastNotifiedLock_(storedNotifiedLock(defaults)) {
    // This app runs again, so a stopped notice still on screen is stale.
    center_.removeDelivered(stoppedIdentifier);
    refreshPermission();
}

void ForceQuitGuard::setMacKnowsFollowUpAnswers(std::function<bool()> test) {
    macKnowsFollowUpAnswers_ = test ? std::move(test) : [] { return false; };
}

void ForceQuitGuard::handle(const Event& event) {
    const auto alive = liveness();
    const auto heartbeat = event.heartbeatValue();
    if (heartbeat == Heartbeat::alive || heartbeat == Heartbeat::macLocked) {
        markMacConnected();
        if (alive.expired()) return;  // an observer ended the guard
    }
    apply(policy_.plan(event));
    if (alive.expired()) return;
    if (heartbeat == Heartbeat::macLocked) notifyLock(std::nullopt, std::nullopt, now_());
}

void ForceQuitGuard::refreshPermission(std::function<void()> completion) {
    center_.currentPermission([this, alive = liveness(), completion = std::move(completion)](NotificationPermission p) {
        if (alive.expired()) return;
        permission_.set(p);
        if (alive.expired()) return;
        apply(policy_.plan(Event::permissionChanged(isEnabled_ && p == NotificationPermission::granted)));
        if (alive.expired()) return;
        if (completion) completion();
    });
}

void ForceQuitGuard::requestPermission(std::function<void()> completion) {
    center_.requestPermission([this, alive = liveness(), completion = std::move(completion)]() mutable {
        if (alive.expired()) return;
        refreshPermission(std::move(completion));
    });
}

void ForceQuitGuard::markMacConnected() {
    if (macHasConnected_.value()) return;
    defaults_.setData(macHasConnectedKey, "true");
    macHasConnected_.set(true);
}

void ForceQuitGuard::whenPermitted(std::function<void()> action) {
    // The refresh calls back only while the guard lives.
    refreshPermission([this, action = std::move(action)] {
        if (permission_.value() == NotificationPermission::granted) action();
    });
}

void ForceQuitGuard::apply(const ForceQuitPolicy::Plan& plan) {
    if (plan.clearDelivered) center_.removeDelivered(stoppedIdentifier);
    if (plan.armAfter) {
        center_.schedule(stoppedIdentifier, stoppedTitle(), stoppedBody(), *plan.armAfter);
    } else {
        center_.cancelPending(stoppedIdentifier);
    }
    isArmed_.set(plan.armAfter.has_value());
}

void ForceQuitGuard::handleLockMessage(std::uint16_t lockID, std::string_view macName, Date date) {
    const auto alive = liveness();
    markMacConnected();
    if (alive.expired()) return;
    // A lock message keeps the stopped notice armed as a heartbeat does.
    apply(policy_.plan(Event::heartbeat(Heartbeat::macLocked)));
    if (alive.expired()) return;
    notifyLock(lockID, std::string(macName), date);
}

void ForceQuitGuard::notifyLock(std::optional<std::uint16_t> lockID, std::optional<std::string> macName, Date date) {
    if (permission_.value() == NotificationPermission::granted) {
        postLockNotice(lockID, macName, date);
        return;
    }
    // Checked when the posting runs, with what this call knew.
    whenPermitted([this, lockID, macName = std::move(macName), date] { postLockNotice(lockID, macName, date); });
}

void ForceQuitGuard::postLockNotice(std::optional<std::uint16_t> lockID, const std::optional<std::string>& macName,
                                    Date date) {
    if (lockID) {
        // A date before the one noted counts as a repeat too: the same lock, told again.
        if (lastNotifiedLock_ && lastNotifiedLock_->id == *lockID && date - lastNotifiedLock_->at < lockRepeatWindow) {
            return;
        }
        lastNotifiedLock_ = NotifiedLock{*lockID, date};
        storeLastNotifiedLock();
    }
    std::string_view body = LockNotice::body();
    std::optional<std::uint16_t> answerable = lockID;
    // An answer dated ahead of the clock counts as recent.
    if (lastHeadsUpAnswer_ && now_() - lastHeadsUpAnswer_->at <= answerWindow) {
        const Answer answer = lastHeadsUpAnswer_->answer;
        lastHeadsUpAnswer_.reset();
        if (answer == Answer::pause || answer == Answer::dontLockThisTime) body = LockNotice::bodyTooLate();
        if (answer == Answer::lockNow || answer == Answer::stillHere) {
            body = LockNotice::bodyAnswered();
            answerable = std::nullopt;  // the user has answered already
        }
    }
    center_.post(lockedIdentifier, LockNotice::title(macName), body, answerable);
}

// Both keys or neither: a date that cannot be stored would leave the new id beside the old date.
void ForceQuitGuard::storeLastNotifiedLock() {
    if (!lastNotifiedLock_ || !lastNotifiedLock_->at.isFinite()) return;
    const auto at = json::dump(json::date(lastNotifiedLock_->at, DateForm::secondsSince2001));
    const auto id = json::dump(Json(lastNotifiedLock_->id));
    if (!at || !id) return;
    defaults_.setData(lastNotifiedLockIDKey, *id);
    defaults_.setData(lastNotifiedLockAtKey, *at);
}

void ForceQuitGuard::recordHeadsUpAnswer(Answer answer, Date date) { lastHeadsUpAnswer_ = HeadsUpAnswer{answer, date}; }

void ForceQuitGuard::handleOutcome(std::uint16_t lockID, const FeedbackOutcome& outcome, Date date) {
    const auto alive = liveness();
    markMacConnected();
    if (alive.expired()) return;
    apply(policy_.plan(Event::heartbeat(Heartbeat::alive)));
    if (alive.expired()) return;

    const auto followUp = LockFollowUp::make(outcome);
    if (!followUp) return;
    if (isUndoAnswer(outcome.kind)) {
        // Too late once the user stopped waiting for it.
        if (!undoAnswerWanted_ || !(date < *undoAnswerWanted_)) return;
        undoAnswerWanted_.reset();
        postFollowUp(*followUp, lockID);
        return;
    }
    // One follow-up per lock and outcome, whatever the amount it moved by.
    const ShownFollowUp shown{lockID, outcome.wireCode()};
    if (lastFollowUp_ == shown) return;
    lastFollowUp_ = shown;
    postFollowUp(*followUp, lockID);
}

void ForceQuitGuard::expectUndoAnswer(Date date) { undoAnswerWanted_ = date + undoAnswerWait; }

void ForceQuitGuard::announceUndoUnreachable() { postFollowUp(LockFollowUp::undoUnreachable(), std::nullopt); }

void ForceQuitGuard::announceWarningUndoUnreachable() {
    postFollowUp(LockFollowUp::warningUndoUnreachable(), std::nullopt);
}

void ForceQuitGuard::postFollowUp(const LockFollowUp& followUp, std::optional<std::uint16_t> lockID) {
    // The computer's support is asked only where Keep could apply.
    const FollowUpActions actions = followUp.subject && macKnowsFollowUpAnswers_()
                                        ? FollowUpActions::undoAndKeep(*followUp.subject)
                                    : followUp.offersUndo ? FollowUpActions::undo()
                                                          : FollowUpActions::none();
    auto post = [this, title = followUp.title, body = followUp.body, actions, lockID] {
        center_.postFollowUp(lockedIdentifier, title, body, actions, lockID);
    };
    if (permission_.value() == NotificationPermission::granted) {
        post();
    } else {
        whenPermitted(std::move(post));
    }
}

}  // namespace VelmorandCore
