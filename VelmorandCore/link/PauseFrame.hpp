#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/PauseInitiator.hpp"

// The layout the pause status and the pause notice share: tag, version 1, a code byte (flags
// or kind), minutes (2, big-endian), the initiator, then the label to the end. 6 to 22 bytes.
namespace VelmorandCore::PauseFrame {

inline constexpr std::uint8_t version = 0x01;
inline constexpr std::size_t minimumLength = 6;

struct Fields {
    std::uint8_t code = 0;  // still to be checked by the frame
    std::uint16_t minutes = 0;
    PauseInitiator initiator = PauseInitiator::mac;
    std::string label;  // valid UTF-8 in normal form
};

// Minutes as the 16-bit field holds them: below 0 gives 0, above 65,535 gives 65,535.
std::uint16_t wireMinutes(std::int64_t minutes);

// The label is written as it is.
std::vector<std::uint8_t> encode(std::uint8_t type, std::uint8_t code, std::int64_t minutes, PauseInitiator initiator,
                                 std::string_view label);

// Nothing for any other length, tag or version, an unknown initiator, or a label that is
// not valid UTF-8 already in normal form.
std::optional<Fields> decode(std::span<const std::uint8_t> value, std::uint8_t type);

}  // namespace VelmorandCore::PauseFrame
