/*
 * Encodes and decodes the payload-free lock request frame, whose only bytes are its type and
 * version.
 */
#include "VelmorandCore/link/LockRequestMessage.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> LockRequestMessage::encode() const { return {messageType, messageVersion}; }

std::optional<LockRequestMessage> LockRequestMessage::decode(std::span<const std::uint8_t> value) {
    // Any other length, type or version is refused.
    if (value.size() != 2 || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    return LockRequestMessage{};
}

}  // namespace VelmorandCore
