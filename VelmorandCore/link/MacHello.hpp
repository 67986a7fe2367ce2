#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/ProtocolHello.hpp"

// The two hello frames: tag, version, oldest peer.
namespace VelmorandCore::MacHello {

inline constexpr std::uint8_t macTag = 6;    // written by the computer
inline constexpr std::uint8_t phoneTag = 1;  // the phone's presence value

std::vector<std::uint8_t> frame(ProtocolHello hello);
std::vector<std::uint8_t> phoneFrame(ProtocolHello hello);

// The computer's hello: at least 3 bytes starting with the tag; further bytes are ignored.
std::optional<ProtocolHello> decode(std::span<const std::uint8_t> value);

}  // namespace VelmorandCore::MacHello
