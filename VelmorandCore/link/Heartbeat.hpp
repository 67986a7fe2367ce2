#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// One bare byte from the computer.
enum class Heartbeat : std::uint8_t {
    alive,         // running and connected
    standingDown,  // stops watching: sleep, power off, quit, or the phone forgotten
    macLocked,     // the computer is locked; understood by the phone, sent by no part of the computer
};

// The bytes do not follow the index-plus-one rule.
template <>
struct EnumTable<Heartbeat> {
    static constexpr RawCase<Heartbeat> cases[] = {
        {Heartbeat::alive, 1},
        {Heartbeat::standingDown, 0},
        {Heartbeat::macLocked, 2},
    };
};

// How often an alive heartbeat goes out, in seconds.
inline constexpr Seconds heartbeatInterval{60};

std::vector<std::uint8_t> heartbeatFrame(Heartbeat heartbeat);
// Exactly one byte, 0 to 2.
std::optional<Heartbeat> decodeHeartbeat(std::span<const std::uint8_t> value);

}  // namespace VelmorandCore
