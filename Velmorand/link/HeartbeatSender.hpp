#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/Clock.hpp"
#include "Platform/SystemEvents.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/Heartbeat.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/MacOutbox.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// Every write to the phone goes through here: one outbox, one write with response in flight.
// Stands down (the 00 frame) when the computer goes to sleep, powers off or the app quits,
// holding a sleep or power-off until that write is answered.
class HeartbeatSender {
public:
    HeartbeatSender(Clock& clock, SystemEvents& systemEvents, Diagnostics& diagnostics);
    HeartbeatSender(const HeartbeatSender&) = delete;
    HeartbeatSender& operator=(const HeartbeatSender&) = delete;

    // Keeps the queue for the same peripheral, else resets it; then queues an alive heartbeat.
    void attach(BlePeripheralHandle peripheral, BleCharacteristic characteristic);
    void detach();

    bool isWritable() const;
    // Why nothing can be written now; nothing when a write can go out.
    std::optional<VelmorandCore::HeadsUpIssue> channelProblem() const;
    // False, and nothing queued, when the link is not writable.
    bool send(std::vector<std::uint8_t> frame, VelmorandCore::MacOutbox::Kind kind);
    void sendHeartbeat(VelmorandCore::Heartbeat heartbeat);
    // An alive heartbeat when none went out for a minute, or the wall clock was set back.
    void sendHeartbeatIfDue();
    void sendHello();
    void sendUsage(const VelmorandCore::UsageSummary& summary);
    void sendPauseStatus(const VelmorandCore::PauseStatusMessage& message);
    void sendPauseNotice(const VelmorandCore::PauseNoticeMessage& message);
    bool sendHeadsUp(const VelmorandCore::HeadsUpMessage& message);
    void sendLockResult(VelmorandCore::LockResultMessage::Result result);
    void sendOutcome(std::uint16_t lockID, const VelmorandCore::FeedbackOutcome& outcome);
    // The computer's name is cut to what one write can carry.
    bool sendLockCard(std::uint16_t lockID, const std::string& computerName);
    // Only to a connected phone; the computer's name is cut to what one write can carry.
    bool sendSettings(const VelmorandCore::MacSettingsState& state);

    // Expires, gives up and starts writes; nothing while the link is not writable.
    void pump();
    // The phone answered a write: it leaves flight and is logged; the caller pumps once it has
    // judged the answer. An answer that is not for the write in flight (a late one after the
    // write was given up) is ignored and gives false.
    bool writeAnswered(BleWriteId write, const Failure& error);
    // The diagnostics line of a heads-up or lock-card write, and a finished take-back's report.
    void logQueueEvent(const VelmorandCore::MacOutbox::Finished& finished, const std::string& result);
    void standDown();

    const VelmorandCore::MacOutbox& outbox() const { return outbox_; }
    // Report packets not yet written are dropped; the one in flight finishes.
    void dropQueuedReports() { outbox_.dropQueuedReports(); }
    // The largest write without response to the attached peripheral; none without one.
    std::optional<std::size_t> maxWriteLength() const;
    const std::optional<VelmorandCore::Date>& lastSent() const { return lastSent_; }

    VelmorandCore::Callback<void()> onWrite;
    VelmorandCore::Callback<void(const std::vector<VelmorandCore::MacOutbox::Write>&)> onLockCardsDropped;
    VelmorandCore::Callback<void(const std::vector<std::uint16_t>&)> onLockCardsExpired;
    VelmorandCore::Callback<void(std::uint16_t, bool)> onTakeBackFinished;

private:
    void resetOutbox(bool keep);
    bool standingDownPending() const;
    // The bytes of a name that fit one write to the attached peripheral beside a frame's fixed part.
    std::int64_t nameBudget(std::size_t fixedPart) const;
    void writeFinished(const VelmorandCore::MacOutbox::Finished& finished, const std::string& result);

    Clock& clock_;
    SystemEvents& systemEvents_;
    Diagnostics& diagnostics_;
    BlePeripheralHandle peripheral_;
    std::optional<BleCharacteristic> characteristic_;
    std::optional<VelmorandCore::Date> lastSent_;
    VelmorandCore::MacOutbox outbox_;
    std::optional<BleWriteId> writeInFlight_;
    SleepHold standDownHold_;
    VelmorandCore::Subscription observer_;
};

}  // namespace Velmorand
