#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "VelmorandCore/support/Bytes.hpp"

// The layout both heads-up frames share: tag, version 1, a one-byte code (kind or answer)
// and the warning id, big-endian. Exactly 5 bytes.
namespace VelmorandCore::HeadsUpFrame {

inline constexpr std::uint8_t version = 0x01;
inline constexpr std::size_t length = 5;

inline std::vector<std::uint8_t> encode(std::uint8_t type, std::uint8_t code, std::uint16_t id) {
    return ByteWriter(length).u8(type).u8(version).u8(code).u16(id).frame();
}

// The code, still to be checked by the frame, and the id; nothing for any other length, tag
// or version.
inline std::optional<std::pair<std::uint8_t, std::uint16_t>> decode(std::span<const std::uint8_t> value,
                                                                    std::uint8_t type) {
    if (value.size() != length) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != type || reader.u8() != version) return std::nullopt;
    const std::uint8_t code = reader.u8();
    return std::pair(code, reader.u16());
}

}  // namespace VelmorandCore::HeadsUpFrame
