#include "VelmorandCore/link/MacWrite.hpp"

#include "VelmorandCore/link/FrameDispatch.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/support/Overloaded.hpp"

namespace VelmorandCore {
namespace {

// The heartbeat is a bare byte with no frame type of its own.
struct HeartbeatByte {
    static std::optional<Heartbeat> decode(std::span<const std::uint8_t> value) { return decodeHeartbeat(value); }
};

}  // namespace

std::optional<MacWrite> MacWrite::decode(std::span<const std::uint8_t> value) {
    return FrameDispatch::firstDecoded<MacWrite, HeartbeatByte, MacLockMessage, FeedbackAck, MacOutcomeMessage,
                                       MacSettingsState, MacHello, UsageSummaryMessage, PauseStatusMessage,
                                       PauseNoticeMessage, HeadsUpMessage, LockResultMessage,
                                       ReportFrame<ReportPacket::Direction::macToPhone>>(value);
}

std::vector<std::uint8_t> MacWrite::encode() const {
    return std::visit(Overloaded{
                          [](Heartbeat heartbeat) { return heartbeatFrame(heartbeat); },
                          [](const ProtocolHello& hello) { return MacHello{hello}.encode(); },
                          [](const ReportPacket& packet) { return packet.encode(ReportPacket::Direction::macToPhone); },
                          [](const auto& frame) { return frame.encode(); },
                      },
                      message);
}

}  // namespace VelmorandCore
