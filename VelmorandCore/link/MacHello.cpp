/*
 * Builds the hello frames of the computer and of the phone, and reads the computer's frame.
 */
#include "VelmorandCore/link/MacHello.hpp"

namespace VelmorandCore::MacHello {

std::vector<std::uint8_t> frame(ProtocolHello hello) { return {macTag, hello.version, hello.oldestPeer}; }

std::vector<std::uint8_t> phoneFrame(ProtocolHello hello) { return {phoneTag, hello.version, hello.oldestPeer}; }

std::optional<ProtocolHello> decode(std::span<const std::uint8_t> value) {
    // Only the computer's tag is accepted here. Bytes past the third are ignored, so a longer
    // frame still decodes.
    if (value.size() < 3 || value[0] != macTag) return std::nullopt;
    return ProtocolHello{value[1], value[2]};
}

}  // namespace VelmorandCore::MacHello
