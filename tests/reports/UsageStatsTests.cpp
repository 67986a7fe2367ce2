#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VelmorandCore/reports/UsageStats.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using namespace std::chrono_literals;

namespace {

using Day = UsageStats::Day;
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

Date utc(std::string_view iso) { return *parseIso8601(iso); }

// Stats with these totals and one active day (two hours watched) per net lock count.
UsageStats stats(Day total, std::vector<std::int64_t> activeDayLocks = {}) {
    UsageStats s;
    s.total = total;
    for (std::size_t i = 0; i < activeDayLocks.size(); ++i) {
        s.days["2025-01-" + std::to_string(10 + i)] = Day{.autoLocks = activeDayLocks[i], .watchedSeconds = 7200s};
    }
    return s;
}

// Keys of `count` consecutive days from `first` (UTC noon steps).
std::vector<std::string> dayKeys(std::string_view first, int count) {
    const Calendar utcCalendar("UTC");
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back(UsageStats::dayKey(utc(first) + i * oneDay, utcCalendar));
    return keys;
}

}  // namespace

TEST(UsageStats, DayKeysFollowTheCalendarsZone) {
    const Calendar berlin("Europe/Berlin");
    const Calendar newYork("America/New_York");
    EXPECT_EQ(UsageStats::dayKey(utc("2025-03-07T23:30:00Z"), berlin), "2025-03-08");
    EXPECT_EQ(UsageStats::dayKey(utc("2025-03-07T23:30:00Z"), newYork), "2025-03-07");
    // Just after local midnight counts under the new day.
    EXPECT_EQ(UsageStats::dayKey(utc("2025-03-07T22:59:59Z"), berlin), "2025-03-07");
    EXPECT_EQ(UsageStats::dayKey(utc("2025-03-07T23:00:00Z"), berlin), "2025-03-08");
    EXPECT_EQ(UsageStats::dayKey(utc("0987-06-05T12:00:00Z"), Calendar("UTC")), "0987-05-31");  // Julian before 1582
    EXPECT_EQ(UsageStats::dayKey(Date{kNaN}, berlin), "0000-00-00");
}

TEST(UsageStats, SummaryShowsOnlyFiguresThatMeanSomething) {
    struct Case {
        const char* name;
        UsageStats stats;
        UsageSummary expected;
    };
    const Case cases[] = {
        {"2 net locks hide everything",
         stats({.autoLocks = 12, .mistakes = 10, .confirmed = 30, .watchedSeconds = 500 * 3600s}, {4, 4, 4}),
         {}},
        {"more mistakes than locks", stats({.autoLocks = 2, .mistakes = 9, .confirmed = 40}), {}},
        {"3 net locks, 2 active days", stats({.autoLocks = 3}, {2, 1}), {.locks = 3}},
        {"mean 3.33", stats({.autoLocks = 10}, {4, 3, 3}), {.locks = 10, .perDayTenths = 33}},
        {"mean 2.67", stats({.autoLocks = 8}, {3, 3, 2}), {.locks = 8}},
        {"mean 30 is capped", stats({.autoLocks = 90}, {30, 30, 30}), {.locks = 90, .perDayTenths = 255}},
        {"35,999 s", stats({.autoLocks = 3, .watchedSeconds = 35'999s}), {.locks = 3}},
        {"36,000 s", stats({.autoLocks = 3, .watchedSeconds = 36'000s}), {.locks = 3, .hours = 10}},
        {"300,000,000 s", stats({.autoLocks = 3, .watchedSeconds = 3e8s}), {.locks = 3, .hours = 65'535}},
        {"70,000 locks", stats({.autoLocks = 70'000}), {.locks = 65'535}},
        {"4 answers, all right", stats({.autoLocks = 3, .confirmed = 4}), {.locks = 3}},
        {"5 answers, 4 right",
         stats({.autoLocks = 4, .mistakes = 1, .confirmed = 4}),
         {.locks = 3, .rightPercent = 80, .answers = 5}},
        {"5 answers, 3 right", stats({.autoLocks = 5, .mistakes = 2, .confirmed = 3}), {.locks = 3}},
        {"300 answers, all right",
         stats({.autoLocks = 3, .confirmed = 300}),
         {.locks = 3, .rightPercent = 100, .answers = 255}},
        {"7 answers, 6 right",
         stats({.autoLocks = 4, .mistakes = 1, .confirmed = 6}),
         {.locks = 3, .rightPercent = 86, .answers = 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.stats.summary(), c.expected) << c.name;

    // A day with more mistakes than locks counts as 0, not as a negative number.
    UsageStats s = stats({.autoLocks = 10, .mistakes = 3}, {5, 5});
    s.days["2025-01-20"] = Day{.mistakes = 3, .watchedSeconds = 3600s};
    s.days["2025-01-21"] = Day{.autoLocks = 9, .watchedSeconds = 3599.9s};  // not an active day
    EXPECT_EQ(s.summary(), (UsageSummary{.locks = 7, .perDayTenths = 33}));

    EXPECT_EQ(stats({.autoLocks = 2, .mistakes = 9}).netLocks(), 0);
    EXPECT_EQ(stats({.autoLocks = 9, .mistakes = 2}).netLocks(), 7);
}

TEST(UsageStats, RecordsIntoTheDayAndTheTotal) {
    const Calendar berlin("Europe/Berlin");
    const Date friday = utc("2025-03-07T22:30:00Z");
    const Date saturday = utc("2025-03-07T23:30:00Z");
    UsageStats s;
    s.recordAutoLock(friday, berlin);
    s.recordAutoLock(saturday, berlin);
    s.recordAnswer(true, saturday, berlin);
    s.recordAnswer(false, saturday, berlin);
    s.recordWatched(90.5s, saturday, berlin);
    s.recordWatched(9.5s, saturday, berlin);
    EXPECT_EQ(s.days, (std::map<std::string, Day>{
                          {"2025-03-07", {.autoLocks = 1}},
                          {"2025-03-08", {.autoLocks = 1, .mistakes = 1, .confirmed = 1, .watchedSeconds = 100s}},
                      }));
    EXPECT_EQ(s.total, (Day{.autoLocks = 2, .mistakes = 1, .confirmed = 1, .watchedSeconds = 100s}));

    // Nothing watched: no day entry, no prune.
    const UsageStats before = s;
    for (const Seconds watched : {Seconds(0), Seconds(-5), Seconds(kNaN), Seconds(kInf), Seconds(-kInf)}) {
        s.recordWatched(watched, utc("2025-04-01T12:00:00Z"), berlin);
        EXPECT_EQ(s, before) << watched.count();
    }
}

TEST(UsageStats, PrunesOnlyPastNinetyDaysAndByCalendarDays) {
    const Calendar berlin("Europe/Berlin");
    const Date longAfter = utc("2030-01-01T12:00:00Z");

    // Exactly 90 stored days stay, however old; a 91st day prunes them all.
    UsageStats old;
    for (const auto& key : dayKeys("1999-01-01T12:00:00Z", 90)) old.days[key] = Day{.autoLocks = 1};
    old.recordAutoLock(utc("1999-01-01T12:00:00Z"), berlin);
    EXPECT_EQ(old.days.size(), 90U);
    old.recordAutoLock(longAfter, berlin);
    EXPECT_EQ(old.days, (std::map<std::string, Day>{{"2030-01-01", {.autoLocks = 1}}}));
    EXPECT_EQ(old.total.autoLocks, 2);  // the total is never pruned

    // Summer time began on 30 March 2025 in Berlin. 90 calendar days before 00:30 on 28 June
    // is 00:30 on 30 March, so that day goes; 90 × 86,400 s back would still be 29 March.
    UsageStats s;
    for (const auto& key : dayKeys("2025-03-29T12:00:00Z", 90)) s.days[key] = Day{.autoLocks = 1};
    s.days["zz not a day"] = Day{};  // sorts after every day key
    s.days["0000-00-00"] = Day{};
    s.recordAnswer(true, utc("2025-06-27T22:30:00Z"), berlin);
    EXPECT_EQ(s.days.begin()->first, "2025-03-31");
    EXPECT_EQ(s.days.size(), 88U + 1 + 1);  // 31 March to 26 June, 28 June, and the stray key
    EXPECT_TRUE(s.days.contains("zz not a day"));

    // A time the calendar cannot place prunes nothing.
    UsageStats unplaced = old;
    for (const auto& key : dayKeys("2000-01-01T12:00:00Z", 91)) unplaced.days[key] = Day{};
    const UsageStats kept = unplaced;
    unplaced.prune(Date{kNaN}, berlin);
    EXPECT_EQ(unplaced, kept);
}

TEST(UsageStats, FileFormIsStrict) {
    const std::string file =
        R"({"days":{"2025-03-07":{"autoLocks":2,"mistakes":0,"confirmed":1,"watchedSeconds":3600.5}},)"
        R"("total":{"autoLocks":5,"mistakes":1,"confirmed":3,"watchedSeconds":7200}})";
    const auto loaded = decodeJson<UsageStats>(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->days.at("2025-03-07"), (Day{2, 0, 1, 3600.5s}));
    EXPECT_EQ(loaded->total, (Day{5, 1, 3, 7200s}));
    EXPECT_EQ(*json::parse(*encodeJson(*loaded)), *json::parse(file));
    EXPECT_EQ(
        decodeJson<UsageStats>(R"({"days":{},"total":{"autoLocks":0,"mistakes":0,"confirmed":0,"watchedSeconds":0}})"),
        UsageStats{});

    const char* unreadable[] = {
        R"({"days":{},"total":{"autoLocks":1.5,"mistakes":0,"confirmed":0,"watchedSeconds":0}})",
        R"({"days":{},"total":{"autoLocks":1,"mistakes":0,"confirmed":0}})",
        R"({"days":{},"total":{"autoLocks":1,"mistakes":0,"confirmed":"2","watchedSeconds":0}})",
        R"({"days":{},"total":{"autoLocks":9223372036854775808,"mistakes":0,"confirmed":0,"watchedSeconds":0}})",
        R"({"days":{"2025-03-07":{"autoLocks":1}},"total":{"autoLocks":1,"mistakes":0,"confirmed":0,"watchedSeconds":0}})",
        R"({"days":[],"total":{"autoLocks":1,"mistakes":0,"confirmed":0,"watchedSeconds":0}})",
        R"({"total":{"autoLocks":1,"mistakes":0,"confirmed":0,"watchedSeconds":0}})",
        R"({"days":{}})",
    };
    for (const char* text : unreadable) EXPECT_EQ(decodeJson<UsageStats>(text), std::nullopt) << text;
}

TEST(UsageStats, ATamperedFileGivesCappedFiguresAndStillSaves) {
    const Calendar utcCalendar("UTC");
    const Date now = utc("2025-03-07T12:00:00Z");
    auto s = decodeJson<UsageStats>(
        R"({"days":{"2025-03-07":{"autoLocks":9223372036854775807,"mistakes":-9223372036854775808,)"
        R"("confirmed":9223372036854775807,"watchedSeconds":1.7e308}},)"
        R"("total":{"autoLocks":9223372036854775807,"mistakes":-9223372036854775808,)"
        R"("confirmed":9223372036854775807,"watchedSeconds":1.7e308}})");
    ASSERT_TRUE(s);
    s->recordAutoLock(now, utcCalendar);
    s->recordAnswer(true, now, utcCalendar);
    s->recordWatched(1e308s, now, utcCalendar);
    const Day capped{int64Max, int64Min, int64Max, Seconds(std::numeric_limits<double>::max())};
    EXPECT_EQ(s->total, capped);
    EXPECT_EQ(s->days.at("2025-03-07"), capped);
    EXPECT_EQ(s->netLocks(), int64Max);
    // The answers sum to -1 here, so no share; the rest is capped to the message widths.
    EXPECT_EQ(s->summary(), (UsageSummary{.locks = 65'535, .hours = 65'535}));
    EXPECT_EQ(decodeJson<UsageStats>(*encodeJson(*s)), s);

    // Negative mistakes cannot lift the share past 100 %, nor can huge counts overflow it.
    EXPECT_EQ(stats({.autoLocks = 3, .mistakes = -50, .confirmed = 100}).summary().rightPercent, 100);
    EXPECT_EQ(stats({.autoLocks = int64Max, .mistakes = 0, .confirmed = int64Max}).summary(),
              (UsageSummary{.locks = 65'535, .rightPercent = 100, .answers = 255}));
    EXPECT_EQ(stats({.autoLocks = int64Max, .mistakes = int64Max / 2, .confirmed = int64Max / 4}).summary(),
              (UsageSummary{.locks = 65'535}));  // a quarter right
    EXPECT_EQ(stats({.autoLocks = 3, .watchedSeconds = -1e308s}).summary(), (UsageSummary{.locks = 3}));
}
