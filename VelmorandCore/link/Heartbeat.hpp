#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// One bare byte from the computer. The bytes do not follow the index-plus-one rule.
enum class Heartbeat : std::uint8_t {
    alive = 1,         // running and connected
    standingDown = 0,  // stops watching: sleep, power off, quit, or the phone forgotten
    macLocked = 2,     // the computer is locked; understood by the phone, sent by no part of the computer
};

// How often an alive heartbeat goes out, in seconds.
inline constexpr Seconds heartbeatInterval{60};

std::vector<std::uint8_t> heartbeatFrame(Heartbeat heartbeat);
// Exactly one byte, 0 to 2.
std::optional<Heartbeat> decodeHeartbeat(std::span<const std::uint8_t> value);

}  // namespace VelmorandCore
