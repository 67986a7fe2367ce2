#include "VelmorandCore/link/LockResultMessage.hpp"

namespace VelmorandCore {

std::optional<LockResultMessage::Result> LockResultMessage::resultFromCode(std::uint8_t code) {
    if (code < 1 || code > 3) return std::nullopt;
    return static_cast<Result>(code);
}

std::vector<std::uint8_t> LockResultMessage::encode() const {
    return {messageType, messageVersion, static_cast<std::uint8_t>(result)};
}

std::optional<LockResultMessage> LockResultMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 3 || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    const auto result = resultFromCode(value[2]);
    if (!result) return std::nullopt;
    return LockResultMessage{*result};
}

}  // namespace VelmorandCore
