#include "VelmorandCore/link/Heartbeat.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> heartbeatFrame(Heartbeat heartbeat) { return {rawValue(heartbeat)}; }

std::optional<Heartbeat> decodeHeartbeat(std::span<const std::uint8_t> value) {
    if (value.size() != 1) return std::nullopt;
    return fromRaw<Heartbeat>(value[0]);
}

}  // namespace VelmorandCore
