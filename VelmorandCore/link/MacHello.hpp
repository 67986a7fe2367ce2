#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"

namespace VelmorandCore {

// The two hello frames share one layout: tag, version, oldest peer. Their second byte is the
// sender's protocol version, not a layout version.
template <std::uint8_t tag>
struct HelloFrame {
    static constexpr std::uint8_t messageType = tag;

    ProtocolHello hello;

    // Exactly 3 bytes.
    std::vector<std::uint8_t> encode() const { return {messageType, hello.version, hello.oldestPeer}; }
    // At least 3 bytes starting with the tag; further bytes are ignored.
    static std::optional<HelloFrame> decode(std::span<const std::uint8_t> value) {
        if (value.size() < 3 || value[0] != messageType) return std::nullopt;
        return HelloFrame{{value[1], value[2]}};
    }

    bool operator==(const HelloFrame&) const = default;
};

using MacHello = HelloFrame<6>;    // written by the computer
using PhoneHello = HelloFrame<1>;  // the phone's presence value
static_assert(Frame<MacHello> && Frame<PhoneHello>);

}  // namespace VelmorandCore
