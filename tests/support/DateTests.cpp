#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "VelmorandCore/support/Date.hpp"

using namespace VelmorandCore;

TEST(Date, WritesIso8601InWholeSecondsUtc) {
    EXPECT_EQ(iso8601Text(Date{0}), "2001-01-01T00:00:00Z");
    EXPECT_EQ(iso8601Text(Date::fromUnix(1772352930.9)), "2026-03-01T08:15:30Z");
    EXPECT_EQ(iso8601Text(Date{-0.5}), "2000-12-31T23:59:59Z");
    EXPECT_EQ(iso8601Text(Date{std::numeric_limits<double>::quiet_NaN()}), std::nullopt);
    EXPECT_EQ(iso8601Text(Date{1e300}), std::nullopt);
}

TEST(Date, ReadsIso8601StrictlyAndRoundTrips) {
    EXPECT_EQ(parseIso8601("2026-03-01T08:15:30Z"), Date::fromUnix(1772352930));
    EXPECT_EQ(parseIso8601("2026-03-01T09:15:30+01:00"), Date::fromUnix(1772352930));
    EXPECT_EQ(parseIso8601("2024-02-29T00:00:00Z"), Date::fromUnix(1709164800));
    for (const char* bad :
         {"2026-03-01T08:15:30.5Z", "2026-03-01T08:15:30", "2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
          "2026-03-01 08:15:30Z", "2026-03-01T24:00:00Z", "", "2026-03-01T08:15:30Zjunk"}) {
        EXPECT_EQ(parseIso8601(bad), std::nullopt) << bad;
    }
    for (double s : {0.0, -86400.0 * 365 * 500, 820000000.0, 86400.0 * 365 * 7000}) {
        const auto text = iso8601Text(Date{s});
        ASSERT_TRUE(text) << s;
        EXPECT_EQ(parseIso8601(*text), Date{s}) << *text;
    }
}

TEST(Date, ReadsOnlyInstantsItCanWriteBack) {
    struct Case {
        const char* text;
        std::optional<const char*> writtenBack;
    };
    const Case cases[] = {
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"9999-12-31T23:59:59-00:01", std::nullopt},  // 10000-01-01T00:00:59Z
        {"9999-12-31T23:59:59+00:01", "9999-12-31T23:58:59Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"0001-01-01T00:00:00+00:01", std::nullopt},  // in year 0
        {"0001-01-01T00:00:00-23:59", "0001-01-01T23:59:00Z"},
        {"0000-12-31T23:59:59Z", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = parseIso8601(c.text);
        ASSERT_EQ(date.has_value(), c.writtenBack.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(iso8601Text(*date), *c.writtenBack) << c.text;
        }
    }
}

// Every text that reads, offsets and the edge years included, writes back to a text that
// reads to the same instant.
TEST(Date, EveryDateThatReadsWritesBack) {
    std::mt19937 random(20260301);
    const auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto twoDigits = [](int value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
    for (int round = 0; round < 20'000; ++round) {
        const int year = round % 4 == 0 ? number(1, 9999) : (round % 2 ? number(1, 2) : number(9998, 9999));
        std::string year4 = std::to_string(year);
        year4.insert(0, 4 - year4.size(), '0');
        const std::string zone = round % 3 == 0 ? "Z"
                                                : std::string(round % 2 ? "+" : "-") + twoDigits(number(0, 23)) + ":" +
                                                      twoDigits(number(0, 59));
        const std::string text = year4 + "-" + twoDigits(number(1, 12)) + "-" + twoDigits(number(1, 31)) + "T" +
                                 twoDigits(number(0, 23)) + ":" + twoDigits(number(0, 59)) + ":" +
                                 twoDigits(number(0, 59)) + zone;
        const auto date = parseIso8601(text);
        if (!date) continue;
        const auto written = iso8601Text(*date);
        ASSERT_TRUE(written) << text;
        EXPECT_EQ(parseIso8601(*written), date) << text;
    }
}
