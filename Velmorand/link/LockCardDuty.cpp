/*
 * Keeps a lock card and any owed take-backs moving to the phone through the heartbeat sender. A
 * card that cannot be queued at once waits in heldCard_, and each upkeep call either sends it late
 * or drops it once it is older than MacOutbox::lockCardMaxAge. Every outcome is reported through
 * onDelivery with the seconds waited. The constructor hooks three heartbeat events: a card lost
 * with the link is held again, expired cards are reported as dropped, and finished take-back
 * writes settle or fail in owedTakeBacks_.
 */
#include "Velmorand/link/LockCardDuty.hpp"

#include <utility>

#include "Velmorand/link/LinkSupport.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using LinkSupport::issueText;
using LinkSupport::wholeSeconds;
using Kind = MacOutbox::Kind;

LockCardDuty::LockCardDuty(Clock& clock, HeartbeatSender& heartbeat, Diagnostics& diagnostics,
                           std::function<std::string()> computerName)
    : clock_(clock), heartbeat_(heartbeat), diagnostics_(diagnostics), computerName_(std::move(computerName)) {
    heartbeat_.onLockCardsDropped = [this](const auto& writes) { holdDroppedCard(writes); };
    heartbeat_.onLockCardsExpired = [this](const auto& ids) { reportExpiredCards(ids); };
    heartbeat_.onTakeBackFinished = [this](std::uint16_t id, bool ok) { finishTakeBack(id, ok); };
}

void LockCardDuty::delivered(std::uint16_t lockID, double seconds) {
    if (onDelivery) onDelivery(lockID, seconds);
}

void LockCardDuty::sendLockCard(std::uint16_t lockID, const std::string& computerName) {
    // Every owed take-back is cleared before the card is tried, whether it goes out now or is
    // held.
    owedTakeBacks_.clear();
    if (heartbeat_.sendLockCard(lockID, computerName)) {
        diagnostics_.log("lock card sent", {{"lock", std::to_string(lockID)}});
        delivered(lockID, 0);
        return;
    }
    // Stamped with the continuous clock, which upkeep measures against lockCardMaxAge.
    heldCard_ = HeldCard{lockID, computerName, clock_.continuous()};
    diagnostics_.log("lock card held",
                     {{"lock", std::to_string(lockID)}, {"why", issueText(heartbeat_.channelProblem())}});
}

void LockCardDuty::upkeep() {
    if (!heldCard_) return;
    // A copy, because heldCard_ is reset below before the id and age are logged and reported.
    const auto card = *heldCard_;
    const auto age = clock_.continuous() - card.at;
    const auto ageText = wholeSeconds(age) + "s";
    // Strictly greater: a card exactly at the maximum age still gets one more send attempt.
    if (age > MacOutbox::lockCardMaxAge) {
        heldCard_.reset();
        diagnostics_.log("lock card dropped", {{"lock", std::to_string(card.lockID)}, {"age", ageText}});
        delivered(card.lockID, -1);
    } else if (heartbeat_.sendLockCard(card.lockID, card.name)) {
        heldCard_.reset();
        diagnostics_.log("lock card sent late", {{"lock", std::to_string(card.lockID)}, {"age", ageText}});
        // The fractional age is reported, while the log text carries whole seconds.
        delivered(card.lockID, age.count());
    }
}

void LockCardDuty::holdDroppedCard(const std::vector<MacOutbox::Write>& writes) {
    // Only the newest write is examined, so a lock card earlier in the list is not held again.
    if (writes.empty() || writes.back().kind.value() != Kind::Case::lockCard) return;
    const auto& write = writes.back();
    // The dropped write carries no name, so it is fetched fresh; it is empty when no name function
    // was given.
    const auto name = computerName_ ? computerName_() : std::string();
    // queuedAt keeps the first queueing time, so the maximum age counts from then, not from the
    // drop.
    heldCard_ = HeldCard{*write.kind.id(), name, write.queuedAt};
    diagnostics_.log("lock card held again: the link went before it was answered",
                     {{"lock", std::to_string(*write.kind.id())}});
}

void LockCardDuty::reportExpiredCards(const std::vector<std::uint16_t>& lockIDs) {
    for (auto id : lockIDs) {
        diagnostics_.log("lock card dropped: waited more than five minutes", {{"lock", std::to_string(id)}});
        delivered(id, -1);
    }
}

bool LockCardDuty::sendHeadsUp(const HeadsUpMessage& message, bool paired, const std::optional<ProtocolHello>& hello) {
    const auto t = clock_.continuous();
    // The take-back is owed before the hello is checked, so a heads-up that cannot go out still
    // leaves it owed.
    if (OwedTakeBacks::owes(message.kind, paired)) owedTakeBacks_.owe(message.id, t);
    if (!hello || !HeadsUpMessage::isSupported(message.kind, hello->version)) return false;
    const bool sent = heartbeat_.sendHeadsUp(message);
    if (sent && message.kind == HeadsUpMessage::Kind::warning) owedTakeBacks_.clear();
    // The send time lets due() decide when this take-back is next retried.
    if (sent && message.kind == HeadsUpMessage::Kind::cancel) owedTakeBacks_.markSent(message.id, t);
    return sent;
}

std::optional<HeadsUpIssue> LockCardDuty::headsUpIssue(const std::optional<ProtocolHello>& hello) const {
    if (!hello) return HeadsUpIssue::notReady;
    if (!HeadsUpMessage::isSupported(hello->version)) return HeadsUpIssue::tooOld;
    return heartbeat_.channelProblem();
}

void LockCardDuty::resendTakeBacks(bool hasWriteChannel, const std::optional<ProtocolHello>& hello) {
    if (!hello || !HeadsUpMessage::isSupported(hello->version)) return;
    const auto t = clock_.continuous();
    // A failed send skips markSent, so the id stays due and is tried again on the next call.
    for (auto id : owedTakeBacks_.due(hasWriteChannel, t)) {
        if (!heartbeat_.sendHeadsUp({HeadsUpMessage::Kind::cancel, id})) continue;
        owedTakeBacks_.markSent(id, t);
        diagnostics_.log("take-back sent again", {{"warning", std::to_string(id)}});
    }
}

void LockCardDuty::finishTakeBack(std::uint16_t id, bool ok) {
    if (ok)
        owedTakeBacks_.settle(id);
    else
        owedTakeBacks_.writeFailed(id);
}

void LockCardDuty::linkEnded() { owedTakeBacks_.resetInFlight(); }

void LockCardDuty::forget() {
    // The held card is discarded without an onDelivery report.
    heldCard_.reset();
    owedTakeBacks_.clear();
}

}  // namespace Velmorand
