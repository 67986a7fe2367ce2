#include "VelmorandCore/link/CRC32.hpp"

#include <array>

namespace VelmorandCore::CRC32 {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}

// Built by the compiler: read-only from the start, so concurrent first use is safe.
constexpr std::array<std::uint32_t, 256> table = makeTable();

}  // namespace

std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) crc = (crc >> 8) ^ table[(crc ^ b) & 0xFFu];
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace VelmorandCore::CRC32
