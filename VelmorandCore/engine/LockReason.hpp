#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace VelmorandCore {

// In rule order: the order in which the engine tests the rules and breaks ties.
enum class LockReason : std::uint8_t {
    signalFar,
    connectionLost,
    fastDrop,
    idleAway,
    adaptiveLevel,
};

std::string_view toText(LockReason reason);
std::optional<LockReason> lockReasonFromText(std::string_view text);  // exact match only

}  // namespace VelmorandCore
