#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/link/SetupStateMessage.hpp"

namespace VelmorandCore {

// One value of the phone's presence characteristic (the value read after connecting, and
// every notification), decoded on the computer.
struct PresenceValue {
    // Looks like a message (first byte 0x10 or more), but no decoder takes it.
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };

    // The cases, in this order: pairingRead (the phone's hello, or the unknown hello for a
    // value that is no message), feedback, request, setupState, pause, headsUpAnswer, report,
    // followUp, lockRequest, ignored.
    using Message =
        std::variant<ProtocolHello, LockFeedbackMessage, SettingsRequest, SetupStateMessage, PauseRequestMessage,
                     HeadsUpAnswerMessage, ReportPacket, FollowUpAnswerMessage, LockRequestMessage, Ignored>;

    Message message;

    static PresenceValue pairingRead(ProtocolHello hello) { return {hello}; }
    static PresenceValue feedback(LockFeedbackMessage message) { return {message}; }
    static PresenceValue request(SettingsRequest message) { return {message}; }
    static PresenceValue setupState(SetupStateMessage message) { return {message}; }
    static PresenceValue pause(PauseRequestMessage message) { return {message}; }
    static PresenceValue headsUpAnswer(HeadsUpAnswerMessage message) { return {message}; }
    static PresenceValue report(ReportPacket packet) { return {std::move(packet)}; }
    static PresenceValue followUp(FollowUpAnswerMessage message) { return {message}; }
    static PresenceValue lockRequest() { return {LockRequestMessage{}}; }
    static PresenceValue ignored() { return {Ignored{}}; }

    // Never fails: the first decoder that takes the value decides; a value that none takes
    // is ignored when its first byte is 0x10 or more, else a pairing read (the unknown hello
    // unless it is 3 or more bytes starting 01).
    static PresenceValue decode(std::span<const std::uint8_t> value);

    // The frame that decodes to this value again; nothing for an ignored value.
    std::optional<std::vector<std::uint8_t>> encode() const;

    bool operator==(const PresenceValue&) const = default;
};

}  // namespace VelmorandCore
