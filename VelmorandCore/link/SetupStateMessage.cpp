#include "VelmorandCore/link/SetupStateMessage.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> SetupStateMessage::encode() const {
    return {messageType, messageVersion, rawValue(progress)};
}

std::optional<SetupStateMessage> SetupStateMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() < length || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    const auto progress = fromRaw<SetupProgress>(value[2]);
    if (!progress) return std::nullopt;
    return SetupStateMessage{*progress};
}

}  // namespace VelmorandCore
