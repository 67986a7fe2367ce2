#pragma once

#include <cstdint>

namespace VelmorandCore {

namespace ProtocolVersion {
inline constexpr std::uint8_t current = 11;    // the protocol this build speaks
inline constexpr std::uint8_t oldestPeer = 0;  // the oldest peer protocol this build works with
}  // namespace ProtocolVersion

// What one side announces about its protocol.
struct ProtocolHello {
    std::uint8_t version = 0;
    std::uint8_t oldestPeer = 0;

    // Stands for a missing hello: recorded when the phone's presence value was no hello.
    static constexpr ProtocolHello unknown() { return {0, 0}; }

    constexpr bool operator==(const ProtocolHello&) const = default;
};

}  // namespace VelmorandCore
