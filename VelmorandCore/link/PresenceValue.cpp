#include "VelmorandCore/link/PresenceValue.hpp"

#include "VelmorandCore/link/FrameDispatch.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/support/Overloaded.hpp"

namespace VelmorandCore {
namespace {

// Below this first byte a value is no message: the phone's hello, or an older phone's
// presence value.
constexpr std::uint8_t firstMessageTag = 0x10;

}  // namespace

PresenceValue PresenceValue::decode(std::span<const std::uint8_t> value) {
    using FrameDispatch::firstDecoded;
    if (auto message = firstDecoded<PresenceValue, LockFeedbackMessage, SetupStateMessage, PauseRequestMessage,
                                    HeadsUpAnswerMessage, LockRequestMessage,
                                    ReportFrame<ReportPacket::Direction::phoneToMac>, FollowUpAnswerMessage>(value))
        return std::move(*message);
    if (!value.empty() && value[0] >= firstMessageTag)
        return firstDecoded<PresenceValue, SettingsRequest>(value).value_or(ignored());
    const auto hello = PhoneHello::decode(value);
    return pairingRead(hello ? hello->hello : ProtocolHello::unknown());
}

std::optional<std::vector<std::uint8_t>> PresenceValue::encode() const {
    return std::visit(Overloaded{
                          [](const ProtocolHello& hello) -> std::optional<std::vector<std::uint8_t>> {
                              return PhoneHello{hello}.encode();
                          },
                          [](const ReportPacket& packet) -> std::optional<std::vector<std::uint8_t>> {
                              return packet.encode(ReportPacket::Direction::phoneToMac);
                          },
                          [](const Ignored&) -> std::optional<std::vector<std::uint8_t>> { return std::nullopt; },
                          [](const auto& frame) -> std::optional<std::vector<std::uint8_t>> { return frame.encode(); },
                      },
                      message);
}

}  // namespace VelmorandCore
