#include <gtest/gtest.h>

#include "VelmorandCore/support/FixedDateFormat.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(FixedDateFormat, WritesThePatternInTheZoneWithItsOffsetAtThatMoment) {
    const FixedDateFormat berlin("yyyy-MM-dd HH:mm:ss xx", "Europe/Berlin");
    const Date summer = *parseIso8601("2024-05-06T12:03:22Z");
    const Date winter = *parseIso8601("2024-01-06T12:03:22Z");
    EXPECT_EQ(berlin.text(summer + Seconds(0.999)), "2024-05-06 14:03:22 +0200");
    EXPECT_EQ(berlin.text(winter), "2024-01-06 13:03:22 +0100");
    EXPECT_EQ(berlin.offsetFromUTC(summer), Seconds(7'200));
    EXPECT_EQ(berlin.offsetFromUTC(winter), Seconds(3'600));
    EXPECT_EQ(FixedDateFormat("xx", "Asia/Kathmandu").offsetFromUTC(winter), Seconds(20'700));
    EXPECT_EQ(FixedDateFormat("HHmm", "No/Such_Zone").text(winter), "1203");
    // Before 1970 the second is still cut towards the past.
    EXPECT_EQ(FixedDateFormat("yyyy-MM-dd HH:mm:ss", "UTC").text(Date::fromUnix(-0.5)), "1969-12-31 23:59:59");
}

TEST(FixedDateFormat, DatesTheCalendarCannotPlaceGiveNothing) {
    const FixedDateFormat format("yyyy", "UTC");
    for (const double seconds : {kNaN, kInf, -kInf, 1e300, -1e16}) {
        EXPECT_EQ(format.text(Date{seconds}), std::nullopt) << seconds;
        EXPECT_EQ(format.offsetFromUTC(Date{seconds}), std::nullopt) << seconds;
    }
}
