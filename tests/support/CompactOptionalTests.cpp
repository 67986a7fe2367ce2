#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "VelmorandCore/support/CompactOptional.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

static_assert(sizeof(CompactOptional<double>) == sizeof(double));
static_assert(sizeof(CompactOptional<Seconds>) == sizeof(double));

namespace {

// The one pattern that stands for "absent", as a value someone might hand in.
const double absentPatternNaN = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0A5E});

}  // namespace

// Whatever std::optional<double> holds, the compact form holds the same, and compares the same.
TEST(CompactOptional, HoldsAndComparesAsStdOptional) {
    const std::optional<double> values[] = {std::nullopt, 0.0, -0.0, -67.5, kInf, -kInf, kNaN, -kNaN, absentPatternNaN};
    for (const auto& a : values) {
        const CompactOptional<double> compact(a);
        ASSERT_EQ(compact.has_value(), a.has_value());
        const std::optional<double> back = compact;
        ASSERT_EQ(back.has_value(), a.has_value());
        if (a) {
            EXPECT_EQ(std::isnan(*compact), std::isnan(*a));
            EXPECT_EQ(std::signbit(*compact), std::signbit(*a));
        }
        for (const auto& b : values) {
            const bool expected = a == b;
            EXPECT_EQ(compact == CompactOptional<double>(b), expected);
            EXPECT_EQ(compact == b, expected);
            EXPECT_EQ(b == compact, expected);
            if (b) {
                EXPECT_EQ(compact == *b, expected);
            }
        }
        EXPECT_EQ(compact == std::nullopt, !a);
    }
}

TEST(CompactOptional, ReadsLikeStdOptional) {
    CompactOptional<Seconds> idle;
    EXPECT_FALSE(idle);
    EXPECT_EQ(idle.value_or(Seconds(7)), Seconds(7));
    EXPECT_THROW((void)idle.value(), std::bad_optional_access);
    idle = Seconds(3.5);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->count(), 3.5);
    EXPECT_EQ(idle.value(), Seconds(3.5));
    idle.reset();
    EXPECT_EQ(idle, std::nullopt);
    // A NaN is a value, never mistaken for absence, whatever its bits.
    EXPECT_TRUE(CompactOptional<double>(absentPatternNaN).has_value());
    EXPECT_TRUE(CompactOptional<Seconds>(Seconds(absentPatternNaN)).has_value());
}
