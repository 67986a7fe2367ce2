#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/Heartbeat.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/UsageSummaryMessage.hpp"

namespace VelmorandCore {

// One value the computer wrote, decoded on the phone.
struct MacWrite {
    // The cases, in this order: heartbeat, locked, feedbackAck, outcome, settings, hello,
    // usage, pauseStatus, pauseNotice, headsUp, lockResult, report.
    using Message = std::variant<Heartbeat, MacLockMessage, FeedbackAck, MacOutcomeMessage, MacSettingsState,
                                 ProtocolHello, UsageSummaryMessage, PauseStatusMessage, PauseNoticeMessage,
                                 HeadsUpMessage, LockResultMessage, ReportPacket>;

    Message message;

    static MacWrite heartbeat(Heartbeat heartbeat) { return {heartbeat}; }
    static MacWrite locked(MacLockMessage message) { return {std::move(message)}; }
    static MacWrite feedbackAck(FeedbackAck message) { return {message}; }
    static MacWrite outcome(MacOutcomeMessage message) { return {message}; }
    static MacWrite settings(MacSettingsState state) { return {std::move(state)}; }
    static MacWrite hello(ProtocolHello hello) { return {hello}; }
    static MacWrite usage(UsageSummaryMessage message) { return {message}; }
    static MacWrite pauseStatus(PauseStatusMessage message) { return {std::move(message)}; }
    static MacWrite pauseNotice(PauseNoticeMessage message) { return {std::move(message)}; }
    static MacWrite headsUp(HeadsUpMessage message) { return {message}; }
    static MacWrite lockResult(LockResultMessage message) { return {message}; }
    static MacWrite report(ReportPacket packet) { return {std::move(packet)}; }

    // The first decoder that takes the value decides; nothing when none does.
    static std::optional<MacWrite> decode(std::span<const std::uint8_t> value);

    // The frame that decodes to this value again.
    std::vector<std::uint8_t> encode() const;

    bool operator==(const MacWrite&) const = default;
};

}  // namespace VelmorandCore
