#include <gtest/gtest.h>

#include <limits>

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
    for (const char* bad : {"2026-03-01T08:15:30.5Z", "2026-03-01T08:15:30", "2026-02-29T00:00:00Z",
                            "2026-13-01T00:00:00Z", "2026-03-01 08:15:30Z", "2026-03-01T24:00:00Z", "",
                            "2026-03-01T08:15:30Zjunk"}) {
        EXPECT_EQ(parseIso8601(bad), std::nullopt) << bad;
    }
    for (double s : {0.0, -86400.0 * 365 * 500, 820000000.0, 86400.0 * 365 * 7000}) {
        const auto text = iso8601Text(Date{s});
        ASSERT_TRUE(text) << s;
        EXPECT_EQ(parseIso8601(*text), Date{s}) << *text;
    }
}
