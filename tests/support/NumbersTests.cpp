#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "VelmorandCore/support/Numbers.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

// printf's text in the C locale, whatever the process locale is.
std::string printfFixed(double value, int decimals) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = uselocale(cLocale);
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    uselocale(previous);
    freelocale(cLocale);
    return text;
}

// strtod itself in the C locale: the reference for every text parseDouble reads.
std::optional<double> strtodReference(const std::string& text) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    freelocale(cLocale);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

TEST(Numbers, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.4999), 2);
}

TEST(Numbers, SaturatingCastNeverOverflows) {
    EXPECT_EQ(saturatingCast<int>(kNaN), 0);
    EXPECT_EQ(saturatingCast<int>(kInf), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatingCast<int>(-kInf), std::numeric_limits<int>::min());
    EXPECT_EQ(saturatingCast<std::int64_t>(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatingCast<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturatingCast<std::uint16_t>(-5), 0);
    EXPECT_EQ(saturatingCast<std::uint16_t>(70000), 65535);
    EXPECT_EQ(saturatingCast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturatingCast<int>(-7.9), -7);
    EXPECT_EQ(roundedInt<int>(-7.5), -8);
}

TEST(Numbers, SaturatingArithmeticStopsAtTheBounds) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(saturatingAdd<std::int64_t>(max, 1), max);
    EXPECT_EQ(saturatingAdd<std::int64_t>(min, -1), min);
    EXPECT_EQ(saturatingAdd<std::int64_t>(max, min), -1);
    EXPECT_EQ(saturatingSubtract<std::int64_t>(min, 1), min);
    EXPECT_EQ(saturatingSubtract<std::int64_t>(0, min), max);
    EXPECT_EQ(saturatingSubtract<std::int64_t>(5, 7), -2);
    EXPECT_EQ(saturatingSubtract<std::uint16_t>(3, 5), 0);
    EXPECT_EQ(saturatingAdd<std::uint16_t>(65535, 1), 65535);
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

TEST(Numbers, FixedFormattingMatchesPrintfForAnyDecimals) {
    const double largest = std::numeric_limits<double>::max();
    const double smallest = std::numeric_limits<double>::denorm_min();
    const double values[] = {0.1,   -0.1,     0.0,      -0.0,   2.5,   0.125, -66.84, 1e21,
                             1e308, -largest, smallest, -1e-30, 9.995, kInf,  -kInf,  kNaN};
    for (const double value : values) {
        for (const int decimals : {0, 1, 2, 3, 17, 20, 21, 25, 60, 400, 1074, 1100}) {
            SCOPED_TRACE(testing::Message() << value << " with " << decimals << " decimals");
            const std::string printed = printfFixed(value, decimals);
            EXPECT_EQ(formatFixed(value, decimals), printed);
            // formatNumber is that text without the fraction's trailing zeros, and "-0" as "0".
            std::string trimmed = printed;
            if (trimmed.find('.') != std::string::npos) {
                while (trimmed.back() == '0') trimmed.pop_back();
                if (trimmed.back() == '.') trimmed.pop_back();
            }
            EXPECT_EQ(formatNumber(decimals, value), trimmed == "-0" ? "0" : trimmed);
        }
    }
}

TEST(Numbers, FormatsNumbersWithoutTrailingZerosOrNegativeZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const std::string exactTenth = "0.1000000000000000055511151231257827021181583404541015625";
    const Case cases[] = {
        {1234.5, 3, "1234.5"},
        {12, 3, "12"},
        {-67, 1, "-67"},
        {-66.84, 1, "-66.8"},
        {-0.04, 1, "0"},
        {3.7, 0, "4"},
        {-0.4, 0, "0"},
        {100, 0, "100"},
        {100, 3, "100"},
        {-0.0004, 3, "0"},
        {-0.0, 1, "0"},
        {2.5, 0, "2"},
        {0.125, 2, "0.12"},
        {1e21, 0, "1000000000000000000000"},
        {kInf, 1, "inf"},
        {-kInf, 3, "-inf"},
        {kNaN, 1, "nan"},
        // Past 20 decimals the digits are still the double's own.
        {0.1, 25, "0.1000000000000000055511151"},
        {-0.1, 25, "-0.1000000000000000055511151"},
        {0.1, 60, exactTenth.c_str()},
        {0.1, std::numeric_limits<int>::max(), exactTenth.c_str()},
        {-0.0, 25, "0"},
        {-1e-30, 25, "0"},
        {1e21, 25, "1000000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.decimals, c.value), c.text) << c.value << " " << c.decimals;
    }
}

TEST(Numbers, ParsesLikeStrtodInThePosixLocale) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5},        {"+3", 3},
        {"-1e2", -100},        {".5", 0.5},
        {"5.", 5.0},           {"1e400", std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},       {"", std::nullopt},
        {"1,5", std::nullopt}, {"+-1", std::nullopt},
        {"--1", std::nullopt}, {"abc", std::nullopt},
        {"1 ", std::nullopt},  {" 1", std::nullopt},
        {"\v1", std::nullopt}, {"-", std::nullopt},
        {"0x10", 16},          {"-0X1.8p1", -3},
        {"0x", std::nullopt},  {"0x-1", std::nullopt},
        {"0x1p-1075", 0.0},    {"0x1p1024", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
    }
    EXPECT_TRUE(std::isinf(*parseDouble("-inf")));
    EXPECT_TRUE(std::isinf(*parseDouble("Infinity")));
    EXPECT_TRUE(std::isnan(*parseDouble("nan")));
    EXPECT_EQ(parseDouble(std::string_view("1\0"
                                           "2",
                                           3)),
              std::nullopt);
    // Overflow despite a negative exponent.
    EXPECT_EQ(parseDouble("1" + std::string(380, '0') + "e-5"), std::numeric_limits<double>::infinity());
}

// Plain decimals take a faster road than strtod; they must still read to strtod's value, bit
// for bit (the sign of a zero too), at every length, near the edge of the faster road and past it.
TEST(Numbers, ReadsEveryDecimalBitForBitAsStrtod) {
    const char* edges[] = {"-0",
                           "0",
                           "-0.0",
                           "0.",
                           "-.0",
                           "9007199254740993",
                           "999999999999999",
                           "9999999999999999",
                           "0.000000000000001",
                           "0.0000000000000001",
                           "123456789012345.6",
                           "1.7976931348623157",
                           "4.9406564584124654",
                           "00000000000000000001.5",
                           "-66.8"};
    std::mt19937_64 random(20260301);
    std::vector<std::string> texts(std::begin(edges), std::end(edges));
    for (int round = 0; round < 20'000; ++round) {
        std::string text = random() % 2 ? "-" : "";
        const auto integerDigits = random() % 12;
        const auto decimals = random() % 14;
        for (std::uint64_t i = 0; i < integerDigits; ++i) text += static_cast<char>('0' + random() % 10);
        if (decimals > 0 || random() % 4 == 0) text += '.';
        for (std::uint64_t i = 0; i < decimals; ++i) text += static_cast<char>('0' + random() % 10);
        if (random() % 8 == 0) {
            text += 'e';
            text += std::to_string(static_cast<int>(random() % 40) - 20);
        }
        texts.push_back(text);
    }
    for (const auto& text : texts) {
        const auto expected = strtodReference(text);
        const auto value = parseDouble(text);
        ASSERT_EQ(value.has_value(), expected.has_value()) << text;
        if (value) {
            ASSERT_EQ(bitsOf(*value), bitsOf(*expected)) << text;
        }
    }
}
