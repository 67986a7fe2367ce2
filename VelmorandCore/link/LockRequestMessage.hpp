/*
 * Declares the phone's lock request frame, a VersionedFrame with no payload whose two bytes are
 * type 0x16 and version 0x01.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"

namespace VelmorandCore {

// The phone's lock button: lock the computer now.
struct LockRequestMessage {
    static constexpr std::uint8_t messageType = 0x16;
    static constexpr std::uint8_t messageVersion = 0x01;
    // isSupported gives false for computers at protocol version 8 or below, and true from 9 on.
    static constexpr std::uint8_t minimumMacVersion = 9;

    std::vector<std::uint8_t> encode() const;
    // Exactly the 2 bytes 16 01.
    static std::optional<LockRequestMessage> decode(std::span<const std::uint8_t> value);

    static constexpr bool isSupported(std::uint8_t macVersion) { return macVersion >= minimumMacVersion; }

    bool operator==(const LockRequestMessage&) const = default;
};
static_assert(VersionedFrame<LockRequestMessage>);

}  // namespace VelmorandCore
