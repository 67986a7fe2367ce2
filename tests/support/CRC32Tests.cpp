#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "VelmorandCore/support/CRC32.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(CRC32, MatchesTheIeeeChecksum) {
    EXPECT_EQ(CRC32::checksum(utf8("123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32::checksum({}), 0u);
    std::mt19937 random(20240601);
    for (const std::size_t size : {1u, 2u, 3u, 255u, 4096u, 100'003u}) {
        std::vector<std::uint8_t> buffer(size);
        for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
        const auto expected = crc32(0, buffer.data(), static_cast<uInt>(buffer.size()));
        EXPECT_EQ(CRC32::checksum(buffer), expected) << size;
    }
}
