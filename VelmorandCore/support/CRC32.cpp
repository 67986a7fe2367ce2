#include "VelmorandCore/support/CRC32.hpp"

#include <zlib.h>

namespace VelmorandCore::CRC32 {

std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
    // crc32_z takes a size_t length, so a buffer of any size goes in one call.
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

}  // namespace VelmorandCore::CRC32
