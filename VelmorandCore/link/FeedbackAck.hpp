#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"

namespace VelmorandCore {

// The computer has received the answer on this lock. No version byte.
struct FeedbackAck {
    static constexpr std::uint8_t messageType = 0x03;

    std::uint16_t lockID = 0;

    std::vector<std::uint8_t> encode() const;
    // Exactly 3 bytes.
    static std::optional<FeedbackAck> decode(std::span<const std::uint8_t> value);

    bool operator==(const FeedbackAck&) const = default;
};
static_assert(Frame<FeedbackAck>);

}  // namespace VelmorandCore
