#pragma once

#include <cstdint>
#include <span>

// CRC-32 of IEEE 802.3, as zlib computes it (reflected, polynomial 0xEDB88320, initial
// value and final exclusive-or 0xFFFFFFFF): the checksum of a report section.
namespace VelmorandCore::CRC32 {

std::uint32_t checksum(std::span<const std::uint8_t> bytes);

}  // namespace VelmorandCore::CRC32
