#include "VelmorandCore/reports/SetupStateMessage.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> SetupStateMessage::encode() const {
    return {type, version, static_cast<std::uint8_t>(progress)};
}

std::optional<SetupStateMessage> SetupStateMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() < length || value[0] != type || value[1] != version || value[2] > 1) return std::nullopt;
    return SetupStateMessage{static_cast<SetupProgress>(value[2])};
}

}  // namespace VelmorandCore
