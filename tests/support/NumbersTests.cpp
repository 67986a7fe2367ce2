#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "VelmorandCore/support/Numbers.hpp"

using namespace VelmorandCore;

TEST(Numbers, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.4999), 2);
}

TEST(Numbers, SaturatingCastNeverOverflows) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(saturatingCast<int>(nan), 0);
    EXPECT_EQ(saturatingCast<int>(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatingCast<int>(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(saturatingCast<std::int64_t>(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatingCast<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturatingCast<std::uint16_t>(-5), 0);
    EXPECT_EQ(saturatingCast<std::uint16_t>(70000), 65535);
    EXPECT_EQ(saturatingCast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturatingCast<int>(-7.9), -7);
    EXPECT_EQ(roundedInt<int>(-7.5), -8);
}

TEST(Numbers, PercentileTakesTheRoundedIndex) {
    const std::vector<double> values{-70, -65, -60, -55, -50};
    EXPECT_EQ(percentileIndex(5, 0.5), 2u);
    EXPECT_EQ(percentileIndex(4, 0.5), 2u);  // 1.5 rounds away from zero
    EXPECT_EQ(percentileIndex(1, 0.9), 0u);
    EXPECT_EQ(percentileOfSorted(values, 0.1), -70);  // 4 x 0.1 = 0.4 rounds to index 0
    EXPECT_EQ(percentileOfSorted(values, 0.9), -50);  // 3.6 rounds to index 4
}

TEST(Numbers, FixedFormattingIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // stays "C" where the machine lacks it
    EXPECT_EQ(formatFixed(-66.84, 1), "-66.8");
    EXPECT_EQ(formatFixed(0.125, 2), "0.12");  // an exact tie goes to the even digit
    EXPECT_EQ(formatShortest(-66.8), "-66.8");
    EXPECT_EQ(parseDouble("-66.8"), -66.8);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Numbers, ParsesLikeStrtodInThePosixLocale) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5},  {"+3", 3},          {"-1e2", -100},   {".5", 0.5},     {"5.", 5.0},
        {"1e400", std::numeric_limits<double>::infinity()},    {"1e-400", 0.0}, {"", std::nullopt},
        {"1,5", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt}, {"abc", std::nullopt},
        {"1 ", std::nullopt},  {" 1", std::nullopt},   {"\v1", std::nullopt}, {"-", std::nullopt},
        {"0x10", 16},          {"-0X1.8p1", -3},    {"0x", std::nullopt}, {"0x-1", std::nullopt},
        {"0x1p-1075", 0.0},    {"0x1p1024", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
    }
    EXPECT_TRUE(std::isinf(*parseDouble("-inf")));
    EXPECT_TRUE(std::isinf(*parseDouble("Infinity")));
    EXPECT_TRUE(std::isnan(*parseDouble("nan")));
    EXPECT_EQ(parseDouble(std::string_view("1\0" "2", 3)), std::nullopt);
    // Overflow despite a negative exponent.
    EXPECT_EQ(parseDouble("1" + std::string(380, '0') + "e-5"), std::numeric_limits<double>::infinity());
}
