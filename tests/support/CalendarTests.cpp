#include <gtest/gtest.h>

#include "VelmorandCore/support/Calendar.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {
Date utc(std::string_view iso) { return *parseIso8601(iso); }
}  // namespace

TEST(Calendar, PlacesADateInTheZonesDay) {
    struct Case {
        std::string_view zone;
        std::string_view instant;
        Calendar::Day day;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2025-03-07T23:30:00Z", {2025, 3, 8}},
        {"America/New_York", "2025-03-07T23:30:00Z", {2025, 3, 7}},
        {"UTC", "2024-02-29T23:59:59Z", {2024, 2, 29}},
        {"Pacific/Kiritimati", "2024-12-31T10:00:00Z", {2025, 1, 1}},  // UTC+14
        {"No/Such_Zone", "2025-03-07T23:30:00Z", {2025, 3, 7}},        // counts as UTC
    };
    for (const auto& c : cases) EXPECT_EQ(Calendar(c.zone).day(utc(c.instant)), c.day) << c.zone << " " << c.instant;

    const Calendar berlin("Europe/Berlin");
    EXPECT_EQ(berlin.day(Date{kNaN}), std::nullopt);
    EXPECT_EQ(berlin.day(Date{kInf}), std::nullopt);
    EXPECT_EQ(berlin.day(Date{1e300}), std::nullopt);
}

TEST(Calendar, AddsCalendarDaysAcrossDaylightSavingChanges) {
    const Calendar berlin("Europe/Berlin");
    // Summer time began on 30 March 2025: 90 calendar days back from noon in June is noon
    // in March, which is 90 days and one hour earlier.
    const Date june = utc("2025-06-28T10:00:00Z");  // 12:00 in Berlin
    EXPECT_EQ(berlin.addingDays(june, -90), utc("2025-03-30T10:00:00Z"));
    EXPECT_EQ(berlin.addingDays(utc("2025-03-30T10:00:00Z"), -1), utc("2025-03-29T11:00:00Z"));
    EXPECT_EQ(Calendar("UTC").addingDays(june, -90), june - 90 * oneDay);
    EXPECT_EQ(berlin.addingDays(Date{kNaN}, -90), std::nullopt);

    // Copies are calendars of their own.
    Calendar copy = berlin;
    copy = Calendar("America/New_York");
    EXPECT_EQ(copy.day(utc("2025-03-07T23:30:00Z")), (Calendar::Day{2025, 3, 7}));
    EXPECT_EQ(Calendar(berlin).day(utc("2025-03-07T23:30:00Z")), (Calendar::Day{2025, 3, 8}));
    Calendar assigned("UTC");
    assigned = berlin;
    EXPECT_EQ(assigned.day(utc("2025-03-07T23:30:00Z")), (Calendar::Day{2025, 3, 8}));
    Calendar moved = std::move(copy);
    EXPECT_EQ(moved.day(utc("2025-03-07T23:30:00Z")), (Calendar::Day{2025, 3, 7}));
}
