#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"

namespace VelmorandCore {

// Tells the phone what its answer on a lock did.
struct MacOutcomeMessage {
    static constexpr std::uint8_t messageType = 5;
    static constexpr std::uint8_t messageVersion = 1;

    std::uint16_t lockID = 0;  // 0: no particular lock
    FeedbackOutcome outcome;

    std::vector<std::uint8_t> encode() const;
    // Exactly 6 bytes; a movedFarther amount of 1...30, every other amount 0.
    static std::optional<MacOutcomeMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const MacOutcomeMessage&) const = default;
};
static_assert(VersionedFrame<MacOutcomeMessage>);

}  // namespace VelmorandCore
