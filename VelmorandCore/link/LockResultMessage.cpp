/*
 * Encodes and decodes the computer's three-byte lock result: type, version, then the result's raw
 * code from its EnumTable.
 */
#include "VelmorandCore/link/LockResultMessage.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> LockResultMessage::encode() const { return {messageType, messageVersion, rawValue(result)}; }

std::optional<LockResultMessage> LockResultMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 3 || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    // A third byte outside 1 to 3, such as 0, maps to no Result, and the frame is refused.
    const auto result = fromRaw<Result>(value[2]);
    if (!result) return std::nullopt;
    return LockResultMessage{*result};
}

}  // namespace VelmorandCore
