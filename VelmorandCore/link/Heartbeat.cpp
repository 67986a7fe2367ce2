#include "VelmorandCore/link/Heartbeat.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> heartbeatFrame(Heartbeat heartbeat) { return {static_cast<std::uint8_t>(heartbeat)}; }

std::optional<Heartbeat> decodeHeartbeat(std::span<const std::uint8_t> value) {
    if (value.size() != 1 || value[0] > 2) return std::nullopt;
    return static_cast<Heartbeat>(value[0]);
}

}  // namespace VelmorandCore
