#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// The user's answer on one lock, from the phone.
struct LockFeedbackMessage {
    static constexpr std::uint8_t messageType = 0x10;
    static constexpr std::uint8_t messageVersion = 0x01;

    std::uint16_t lockID = 0;
    LockVerdict verdict = LockVerdict::good;

    std::vector<std::uint8_t> encode() const;
    // Exactly 5 bytes with a verdict of 1 or 2.
    static std::optional<LockFeedbackMessage> decode(std::span<const std::uint8_t> value);

    // {"lockID": 0...65535, "verdict": 1 or 2}
    Json toJson() const;
    static LockFeedbackMessage fromJson(const Json& value);  // throws DecodeError

    bool operator==(const LockFeedbackMessage&) const = default;
};
static_assert(VersionedFrame<LockFeedbackMessage>);

}  // namespace VelmorandCore
