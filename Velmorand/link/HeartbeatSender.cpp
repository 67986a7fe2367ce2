/*
 * Queues every frame for the phone in one outbox and writes them one at a time, each needing a
 * response. send queues a frame only while the link is writable. pump reports expired lock cards,
 * gives up a write that timed out and starts the next one. writeAnswered takes the answered write
 * out of flight so that the caller can pump again. attach and detach decide whether the outbox
 * survives a reconnect. On sleep, power-off or quit the sender queues the standing-down frame and
 * holds sleep until writeFinished sees that frame finish or the outbox is reset.
 */
#include "Velmorand/link/HeartbeatSender.hpp"

#include <algorithm>
#include <utility>

#include "Velmorand/link/LinkSupport.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/link/UsageSummaryMessage.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace Velmorand {

using namespace VelmorandCore;
using Kind = MacOutbox::Kind;

namespace {

// One decimal and a unit, so a wait of 2 s reads "2.0s".
std::string waitText(Seconds wait) { return formatFixed(wait.count(), 1) + "s"; }

}  // namespace

HeartbeatSender::HeartbeatSender(Clock& clock, SystemEvents& systemEvents, Diagnostics& diagnostics)
    : clock_(clock), systemEvents_(systemEvents), diagnostics_(diagnostics) {
    // The subscription ends with the sender, so a late event never reaches a sender that is gone.
    observer_ = systemEvents_.subscribe([this](SystemEvent event) {
        // Only these three events stand the link down; every other system event is ignored.
        if (event != SystemEvent::willSleep && event != SystemEvent::willPowerOff &&
            event != SystemEvent::willTerminate)
            return;
        // The frame is queued before the hold is taken, so standingDownPending can see it. While
        // the link is not writable, send queues nothing, so no sleep is held for a frame that can
        // never go out.
        standDown();
        // A sleep or power-off waits (at most 3 s) until the phone has the frame.
        if (event != SystemEvent::willTerminate && standingDownPending()) standDownHold_ = systemEvents_.holdSleep();
    });
}

void HeartbeatSender::attach(BlePeripheralHandle peripheral, BleCharacteristic characteristic) {
    // The outbox is kept only when the same non-null peripheral attaches again. A first attach or
    // a different phone resets it, which also clears the write in flight and releases a waiting
    // sleep.
    resetOutbox(peripheral_ != nullptr && peripheral_ == peripheral);
    peripheral_ = std::move(peripheral);
    characteristic_ = characteristic;
    diagnostics_.log("link attached");
    // The peripheral and characteristic are stored first, so this heartbeat finds the link
    // writable if it is connected.
    sendHeartbeat(Heartbeat::alive);
}

void HeartbeatSender::detach() {
    diagnostics_.log("link detached");
    resetOutbox(false);
    peripheral_ = nullptr;
    characteristic_.reset();
    // With no last send on record, the first sendHeartbeatIfDue after a later attach is due at
    // once.
    lastSent_.reset();
}

void HeartbeatSender::resetOutbox(bool keep) {
    if (!keep) {
        writeInFlight_.reset();
        // Nothing of ours can reach the phone any more, so a waiting sleep need not wait.
        standDownHold_.release();
    }
    // Whatever resetUnless hands back goes to onLockCardsDropped, but only when the list is
    // non-empty and a handler is installed.
    auto dropped = outbox_.resetUnless(keep);
    if (!dropped.empty() && onLockCardsDropped) onLockCardsDropped(dropped);
}

bool HeartbeatSender::isWritable() const {
    // A write needs all three: a peripheral, its characteristic and a live connection.
    return peripheral_ != nullptr && characteristic_.has_value() && peripheral_->isConnected();
}

std::optional<HeadsUpIssue> HeartbeatSender::channelProblem() const {
    // The order picks the issue. A missing or disconnected peripheral is noConnection; a connected
    // one without a characteristic is notReady.
    if (!peripheral_ || !peripheral_->isConnected()) return HeadsUpIssue::noConnection;
    if (!isWritable()) return HeadsUpIssue::notReady;
    return std::nullopt;
}

bool HeartbeatSender::send(std::vector<std::uint8_t> frame, Kind kind) {
    if (!isWritable()) return false;
    // The continuous clock stamps the frame, and the outbox measures queue waits and timeouts
    // against it. True means the frame was queued, not that it reached the phone.
    outbox_.enqueue(kind, std::move(frame), clock_.continuous());
    pump();
    return true;
}

void HeartbeatSender::sendHeartbeat(Heartbeat heartbeat) {
    // lastSent_ moves only when the heartbeat was queued, so a refused one leaves the next
    // heartbeat still due.
    if (send(heartbeatFrame(heartbeat), Kind::heartbeat())) lastSent_ = clock_.wall();
}

void HeartbeatSender::sendHeartbeatIfDue() {
    if (!lastSent_ || LinkSupport::atLeastOrBackwards(clock_.wall() - *lastSent_, heartbeatInterval))
        sendHeartbeat(Heartbeat::alive);
}

void HeartbeatSender::sendHello() {
    send(MacHello{{ProtocolVersion::current, ProtocolVersion::oldestPeer}}.encode(), Kind::hello());
}

void HeartbeatSender::sendUsage(const UsageSummary& summary) {
    send(UsageSummaryMessage{summary}.encode(), Kind::usage());
}

void HeartbeatSender::sendPauseStatus(const PauseStatusMessage& message) {
    send(message.encode(), Kind::pauseStatus());
}

void HeartbeatSender::sendPauseNotice(const PauseNoticeMessage& message) {
    send(message.encode(), Kind::pauseNotice());
}

bool HeartbeatSender::sendHeadsUp(const HeadsUpMessage& message) {
    // Warnings and cancels get kinds that carry the warning id, which lets the outbox and its log
    // tell one warning from another. Answered and ignored go out as plain messages.
    auto kind = [&] {
        switch (message.kind) {
            case HeadsUpMessage::Kind::warning: return Kind::warning(message.id);
            case HeadsUpMessage::Kind::cancel: return Kind::takeBack(message.id);
            case HeadsUpMessage::Kind::answered:
            case HeadsUpMessage::Kind::ignored: break;
        }
        return Kind::message();
    }();
    return send(message.encode(), kind);
}

void HeartbeatSender::sendLockResult(LockResultMessage::Result result) {
    send(LockResultMessage{result}.encode(), Kind::message());
}

void HeartbeatSender::sendOutcome(std::uint16_t lockID, const FeedbackOutcome& outcome) {
    send(MacOutcomeMessage{lockID, outcome}.encode(), Kind::message());
}

std::int64_t HeartbeatSender::nameBudget(std::size_t fixedPart) const {
    // A tiny write length leaves no room for a name, never a negative budget.
    return std::max<std::int64_t>(
        0, static_cast<std::int64_t>(peripheral_->maxWriteLength()) - static_cast<std::int64_t>(fixedPart));
}

std::optional<std::size_t> HeartbeatSender::maxWriteLength() const {
    if (!peripheral_) return std::nullopt;
    return peripheral_->maxWriteLength();
}

bool HeartbeatSender::sendLockCard(std::uint16_t lockID, const std::string& computerName) {
    if (!peripheral_) return false;
    return send(MacLockMessage::make(lockID, computerName, nameBudget(4)).encode(), Kind::lockCard(lockID));
}

bool HeartbeatSender::sendSettings(const MacSettingsState& state) {
    if (!peripheral_ || !peripheral_->isConnected()) return false;
    return send(state.encode(nameBudget(MacSettingsState::fixedLength)), Kind::settings());
}

void HeartbeatSender::pump() {
    if (!isWritable()) return;
    auto next = outbox_.next(clock_.continuous());
    // The timed-out write is logged with result "no reply", which reports a take-back as failed.
    if (next.timedOut) {
        // A late answer to the given-up write must not finish the next one.
        writeInFlight_.reset();
        writeFinished(*next.timedOut, "no reply");
    }
    if (!next.expiredLockCards.empty() && onLockCardsExpired) onLockCardsExpired(next.expiredLockCards);
    if (next.send) {
        // The id of the started write is kept so that writeAnswered can match its answer; onWrite
        // fires for each write that starts.
        writeInFlight_ = peripheral_->write(*characteristic_, next.send->data);
        if (onWrite) onWrite();
    }
}

bool HeartbeatSender::writeAnswered(BleWriteId write, const Failure& error) {
    // Any other id, such as one pump already gave up, returns false and leaves the current write
    // in flight.
    if (writeInFlight_ != write) return false;
    writeInFlight_.reset();
    auto finished = outbox_.finish(clock_.continuous());
    // No error logs "ok"; otherwise the numeric code is logged, and logQueueEvent compares it with
    // "ok".
    if (finished) writeFinished(*finished, error ? std::to_string(error->code) : "ok");
    return true;
}

void HeartbeatSender::writeFinished(const MacOutbox::Finished& finished, const std::string& result) {
    logQueueEvent(finished, result);
    // The sleep hold is released when the stand-down frame finishes, whether it was answered or
    // given up.
    if (finished.write.kind == Kind::standingDown()) standDownHold_.release();
}

void HeartbeatSender::logQueueEvent(const MacOutbox::Finished& finished, const std::string& result) {
    const auto kind = finished.write.kind;
    const auto which = kind.value();
    // Only warnings, take-backs and lock cards get a diagnostics line; every other kind returns
    // here.
    if (which != Kind::Case::warning && which != Kind::Case::takeBack && which != Kind::Case::lockCard) return;
    // A take-back counts as delivered only when the result is exactly "ok", so "no reply" or an
    // error code reports false.
    if (which == Kind::Case::takeBack && onTakeBackFinished) onTakeBackFinished(*kind.id(), result == "ok");
    diagnostics_.log("write finished", {
                                           {"kind", std::string(kind.logName())},
                                           {"lock", which == Kind::Case::lockCard ? std::to_string(*kind.id()) : "-"},
                                           {"queue", waitText(finished.waitedInQueue)},
                                           {"reply", waitText(finished.waitedForReply)},
                                           {"result", result},
                                       });
}

void HeartbeatSender::standDown() {
    // Unwritten reports are dropped before the stand-down frame is queued.
    outbox_.dropQueuedReports();
    send(heartbeatFrame(Heartbeat::standingDown), Kind::standingDown());
    // After standing down, the next sendHeartbeatIfDue sends an alive heartbeat at once.
    lastSent_.reset();
}

bool HeartbeatSender::standingDownPending() const {
    // Pending means the stand-down frame is in flight or at the front of the outbox's first queue;
    // a copy further back does not count.
    const auto& inFlight = outbox_.inFlight();
    return (inFlight && inFlight->write.kind == Kind::standingDown()) ||
           (!outbox_.first().empty() && outbox_.first().front().kind == Kind::standingDown());
}

}  // namespace Velmorand
