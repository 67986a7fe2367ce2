#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// The computer's answer to the phone's lock request.
struct LockResultMessage {
    static constexpr std::uint8_t messageType = 0x0D;
    static constexpr std::uint8_t messageVersion = 0x01;
    // The phone understands this frame from this protocol version on.
    static constexpr std::uint8_t minimumPeerVersion = 9;

    enum class Result : std::uint8_t {
        locked,         // locked for this request
        alreadyLocked,  // the screen was locked already
        couldNotLock,   // tried, and the screen did not lock
    };

    Result result = Result::locked;

    std::vector<std::uint8_t> encode() const;
    // Exactly 3 bytes with a code of 1 to 3.
    static std::optional<LockResultMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const LockResultMessage&) const = default;
};
static_assert(VersionedFrame<LockResultMessage>);

template <>
struct EnumTable<LockResultMessage::Result> {
    using Result = LockResultMessage::Result;
    static constexpr RawCase<Result> cases[] = {
        {Result::locked, 1},
        {Result::alreadyLocked, 2},
        {Result::couldNotLock, 3},
    };
};

}  // namespace VelmorandCore
