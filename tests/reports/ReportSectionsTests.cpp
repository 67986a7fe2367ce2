/*
 * Exercises ReportSections, which turns one side's sources into a ReportSection: lock contexts and
 * their CSV traces, a dated text log, live signal records, level samples, phone launches and
 * notification trails all become dated ReportEvents, while device blocks pass through the
 * redactor. The helpers build records on an uptime clock and lock contexts whose trace is the CSV
 * of three records, so that lockLines and traceLines can be checked on known values. The mac and
 * phone tests then check that names are redacted, events come out in time order, repeated level
 * samples and echoed notifications are left out, and notes explain empty sources.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "VelmorandCore/reports/ReportSections.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using Kind = DebugLogRecord::Kind;
using Events = std::vector<ReportEvent>;

namespace {

// Dereferences parseIso8601 unchecked, so callers must pass text it can read.
Date utc(const char* text) { return *parseIso8601(text); }

// Reference wall time; the mac test maps uptime 4,940 onto it.
const Date noon = utc("2024-05-01T12:00:00Z");

// Builds a record at uptimeAt(uptime); idle becomes Seconds only when given, so a missing idle
// stays absent and traceLines prints no idle field.
DebugLogRecord record(double uptime, Kind kind, std::optional<double> rssi, std::optional<double> smoothed,
                      std::optional<Phase> phase, std::optional<double> idle) {
    return {uptimeAt(uptime), kind, rssi, smoothed, phase, idle ? std::optional(Seconds(*idle)) : std::nullopt};
}

// Three records from uptime 1000 to 1030, as a lock files them.
const std::vector<DebugLogRecord> traceRecords{
    record(1000, Kind::rssi, -67, -66.4, Phase::armed, 12),
    record(1015, Kind::tick, std::nullopt, -66.4, Phase::armed, 13),
    record(1030, Kind::lock, std::nullopt, -78, Phase::disarmed, std::nullopt),
};

// Reason signalFar, standard settings, smoothed -78.5, raw -80, heads-up lead 11.2 s and lock card
// delay 0.4 s: these are the values the first lockLines string reads back. The trace defaults to
// the CSV of traceRecords, so traceLines has three records to date.
LockContext lock(std::uint16_t id, Date at, std::string trace = DebugLogRecord::csvText(traceRecords)) {
    return LockContext(id, at, ContextReason::lock(LockReason::signalFar), Settings::standard(), -78.5, -80,
                       std::move(trace), std::nullopt, std::nullopt, Seconds(11.2), std::nullopt, Seconds(0.4));
}

// Drops the times so the mac test can compare event order as plain strings.
std::vector<std::string> textsOf(const Events& events) {
    std::vector<std::string> texts;
    for (const auto& event : events) texts.push_back(event.text);
    return texts;
}

// Watch is lock + 10 and warn is lock + 5, so sample(t, -75) prints as "levels lock -75 watch -65
// warn -70".
MacReportInput::LevelSample sample(double uptime, double lock, std::optional<double> adaptive = std::nullopt) {
    return {uptimeAt(uptime), lock, lock + 10, lock + 5, adaptive};
}

}  // namespace

// levelText rounds to one decimal, drops a trailing ".0", prints negative zero as "0" and never
// uses exponent form, as the 1e20 case shows. The comma-decimal locale checks that it always
// writes a point.
TEST(ReportSections, LevelTextIsWholeOrOneDecimalWithAPointInAnyLocale) {
    // Copied into a string because the next setlocale call may overwrite the text this pointer
    // refers to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // stays "C" where the machine lacks it
    struct Case {
        double value;
        const char* text;
    };
    // -66.43 rounds to -66.4 and 0.44 to 0.4, while -75.0 loses its decimal entirely.
    for (const Case c : {Case{-75.0, "-75"},
                         {-65.0, "-65"},
                         {-70.4, "-70.4"},
                         {-66.43, "-66.4"},
                         {-67.0, "-67"},
                         {-0.0, "0"},
                         {0, "0"},
                         {12, "12"},
                         {0.44, "0.4"},
                         {1e20, "100000000000000000000"}}) {
        EXPECT_EQ(ReportSections::levelText(c.value), c.text) << c.value;
    }
    // Restores the saved locale so later tests do not run under the German one.
    std::setlocale(LC_ALL, saved.c_str());
}

// Fields are joined with ", ". A present smoothed or raw level is printed through levelText and an
// absent one is left out, and the verdict reads "none" when absent.
TEST(ReportSections, LockLinesDescribeTheRecordedLock) {
    EXPECT_EQ(ReportSections::lockLines(lock(4711, noon)),
              "automatic lock 4711: reason signalFar, smoothed -78.5, raw -80, verdict none, heads-up lead 11.2s, "
              "lock card delay 0.4s, settings near -65 far -75 arm 5s lock 10s reconnect 15s grace 0s");

    // Ten arguments: the negative heads-up lead prints "none", and the lock card delay, not given,
    // prints "unknown".
    const LockContext unanswered(9, noon, ContextReason::lock(LockReason::fastDrop), Settings::macDefault(),
                                 std::nullopt, std::nullopt, "", std::nullopt, std::nullopt, Seconds(-1));
    EXPECT_EQ(ReportSections::lockLines(unanswered),
              "automatic lock 9: reason fastDrop, verdict none, heads-up lead none, lock card delay unknown, "
              "settings near -54 far -60 arm 5s lock 10s reconnect 15s grace 0s");

    // The reason is parsed from text, and the largest 16-bit id prints in full. smoothed -70.25
    // prints as -70.2, the absent heads-up lead as "unknown", the heads-up issue appears only
    // because it is set, and a negative lock card delay reads "never arrived".
    const LockContext answered(65535, noon, ContextReason::fromText("earlyWarning"), Settings::standard(), -70.25,
                               std::nullopt, "", LockVerdict::mistake, std::nullopt, std::nullopt,
                               HeadsUpIssue::noticeOff, Seconds(-1));
    EXPECT_EQ(ReportSections::lockLines(answered),
              "automatic lock 65535: reason earlyWarning, smoothed -70.2, verdict mistake, heads-up lead unknown, "
              "heads-up issue noticeOff, lock card delay never arrived, "
              "settings near -65 far -75 arm 5s lock 10s reconnect 15s grace 0s");
}

// The last record, at uptime 1030, is placed at the lock time `at`, and each earlier record sits
// back by its uptime difference: 1015 falls 15 s before and 1000 falls 30 s before.
TEST(ReportSections, TraceLinesEndAtTheLock) {
    const Date at = utc("2024-05-01T12:00:30Z");
    EXPECT_EQ(ReportSections::traceLines(lock(4711, at)),
              (Events{{utc("2024-05-01T12:00:00Z"), "lock 4711 trace rssi -67 smoothed -66.4 phase armed idle 12s"},
                      {utc("2024-05-01T12:00:15Z"), "lock 4711 trace tick smoothed -66.4 phase armed idle 13s"},
                      {at, "lock 4711 trace lock smoothed -78 phase disarmed"}}));
    // An empty trace, a header row alone, or rows that cannot be read as records all give no
    // events.
    EXPECT_EQ(ReportSections::traceLines(lock(1, at, "")), Events{});
    EXPECT_EQ(ReportSections::traceLines(lock(1, at, "time,event,rssi,smoothed,phase,idle\n")), Events{});
    EXPECT_EQ(ReportSections::traceLines(lock(1, at, "0,tick\nnot a record\n")), Events{});
}

// A line that starts with a date, then a blank, then some text opens an event "log: text". Later
// undated lines are continuations at that date and keep their own leading blanks. Lines before the
// first readable date are dropped.
TEST(ReportSections, LogEventsReadDatedLinesAndTheirContinuations) {
    const Date ten = utc("2024-05-01T10:00:00Z");
    struct Case {
        const char* name;
        const char* log;
        Events events;
    };
    // A date followed only by a blank, or carrying a fraction, is not read as a date, so the whole
    // line becomes a continuation. The +02:00 offset shifts 12:00 back to `ten`. Leading blanks
    // before a date are skipped, and one blank after it is eaten.
    const Case cases[] = {
        {"empty", "", {}},
        {"a dated line and its continuation",
         "2024-05-01T10:00:00Z link attached rssi=-60\n  more detail\n",
         {{ten, "log: link attached rssi=-60"}, {ten, "log:   more detail"}}},
        {"lines before any date are dropped", "no date yet\n\n2024-05-01T10:00:00Z up\n", {{ten, "log: up"}}},
        {"a date with only a blank after it is one part",
         "2024-05-01T10:00:00Z a\n2024-05-01T11:00:00Z \n",
         {{ten, "log: a"}, {ten, "log: 2024-05-01T11:00:00Z "}}},
        {"only a date at the start is dropped", "2024-05-01T10:00:00Z\n", {}},
        {"an offset is read, a fraction is not",
         "2024-05-01T12:00:00+02:00 a\n2024-05-01T10:00:01.5Z b\n",
         {{ten, "log: a"}, {ten, "log: 2024-05-01T10:00:01.5Z b"}}},
        {"leading blanks before a date", "  2024-05-01T10:00:00Z  a", {{ten, "log:  a"}}},
    };
    // Each case's name is printed on failure.
    for (const auto& c : cases) EXPECT_EQ(ReportSections::logEvents(c.log), c.events) << c.name;
}

TEST(ReportSections, LogEventsReadOnlyTheLast4000Lines) {
    std::string log;
    // iso8601Text gives an optional and is dereferenced here.
    for (int i = 0; i < 4'500; ++i) log += *iso8601Text(noon + Seconds(i)) + " line " + std::to_string(i) + "\n";
    const auto events = ReportSections::logEvents(log);
    ASSERT_EQ(events.size(), 4'000u);
    EXPECT_EQ(events.front(), (ReportEvent{noon + Seconds(500), "log: line 500"}));
    EXPECT_EQ(events.back(), (ReportEvent{noon + Seconds(4'499), "log: line 4499"}));

    // Continuation lines at the start of the kept ones have no time to join, so they go.
    std::string continued = "2024-05-01T12:00:00Z first\n";
    // 4,002 lines in all: the last 4,000 begin at the second " more". That leaves 3,999 undated
    // continuations, which are dropped, and the final dated line.
    for (int i = 0; i < 4'000; ++i) continued += " more\n";
    continued += "2024-05-01T12:00:05Z last\n";
    EXPECT_EQ(ReportSections::logEvents(continued), (Events{{noon + Seconds(5), "log: last"}}));
}

// Gathers blocks, the log, two locks given out of order, a live signal record, five level samples
// and an extra event. Uptime u maps to noon + (u − 4,940), because uptime 5,000 is noon + 60 s.
// Blocks and event texts, including the extra events, pass through the redactor.
TEST(ReportSections, MacHalfGathersEverySourceInTimeOrder) {
    MacReportInput input;
    input.blocks = {{"Device", {"Computer: Anna's laptop"}}};
    input.diagnosticsLog = "2024-05-01T12:00:00Z link attached\n";
    input.locks = {lock(2, noon + Seconds(30)), lock(1, noon)};
    input.uptimeNow = uptimeAt(5'000);
    input.wallNow = noon + Seconds(60);  // uptime 4,940 is noon
    input.signal = {record(4'941, Kind::rssi, -67, -66.4, Phase::armed, 12)};
    input.levels = {sample(4'942, -75), sample(4'940.5, -75), sample(4'943, -70), sample(4'944, -75),
                    sample(4'945, -75, -72)};
    input.extraEvents = {{noon + Seconds(1), "extra for anna"}};
    // The redactor replaces each listed name with "[name removed]" wherever it occurs.
    const auto section = ReportSections::mac(input, ReportRedactor(std::vector<std::string>{"Anna"}));

    EXPECT_EQ(section.side, ReportSide::mac);
    EXPECT_EQ(section.blocks, (std::vector<ReportBlock>{{"Device", {"Computer: [name removed]'s laptop"}}}));
    // No notes are added because the log held a dated line.
    EXPECT_TRUE(section.notes.empty());
    // Each lock's own event text is exactly its lockLines string.
    const std::string lockOne = ReportSections::lockLines(lock(1, noon));
    const std::string lockTwo = ReportSections::lockLines(lock(2, noon));
    // At noon: the log line, then lock 1 with its last trace record, then the first of lock 2's,
    // as they were gathered; the level sample at 4,942 repeats the one before it.
    EXPECT_EQ(textsOf(section.events), (std::vector<std::string>{
                                           "lock 1 trace rssi -67 smoothed -66.4 phase armed idle 12s",
                                           "lock 1 trace tick smoothed -66.4 phase armed idle 13s",
                                           "log: link attached",
                                           lockOne,
                                           "lock 1 trace lock smoothed -78 phase disarmed",
                                           "lock 2 trace rssi -67 smoothed -66.4 phase armed idle 12s",
                                           "levels lock -75 watch -65 warn -70",
                                           "live signal rssi -67 smoothed -66.4 phase armed idle 12s",
                                           "extra for [name removed]",
                                           "levels lock -70 watch -60 warn -65",
                                           "levels lock -75 watch -65 warn -70",
                                           "levels lock -75 watch -65 warn -70 adaptive -72",
                                           "lock 2 trace tick smoothed -66.4 phase armed idle 13s",
                                           lockTwo,
                                           "lock 2 trace lock smoothed -78 phase disarmed",
                                       }));
    // Sorted by time, the samples run 4,940.5, 4,942, 4,943, 4,944 and 4,945. The one at 4,942 has
    // the same values as the one before it and is dropped. The one at 4,944 is kept because it
    // follows -70, and the one at 4,945 is kept because it adds an adaptive level.
    EXPECT_EQ(section.events[6].at, noon + Seconds(0.5));
    EXPECT_EQ(section.events[7].at, noon + Seconds(1));
    EXPECT_EQ(section.events[11].at, noon + Seconds(5));
}

// A log with no dated line counts as empty: the result holds no blocks and no events, only this
// note.
TEST(ReportSections, MacHalfNotesAMissingLog) {
    MacReportInput input;
    input.diagnosticsLog = "no date here\n";
    const auto section = ReportSections::mac(input, ReportRedactor());
    EXPECT_EQ(section, (ReportSection{ReportSide::mac, {}, {}, {"The Mac's silent log was empty or missing."}}));
}

// Launches are taken as they are. Trail entries gain the "notification trail: " prefix, are
// redacted and are sorted by time. An "opened" entry 5 s before or 4 s after the "app: opened"
// launch is left out, but one 6 s after it is kept. "pened", only part of the word, is kept too.
TEST(ReportSections, PhoneHalfLeavesOutNotificationsThatEchoALaunch) {
    const Date ten = utc("2024-05-01T10:00:00Z");
    PhoneReportInput input;
    input.blocks = {{"Device", {"iOS: 17.4", "Name: Anna's iPhone"}}};
    input.launches = {{ten, "app: opened"}};
    input.trail = {{ten + Seconds(4), "opened"},
                   {ten + Seconds(6), "opened"},
                   {ten - Seconds(5), "opened"},
                   {ten + Seconds(1), "Locking in 5 s for Anna"},
                   {ten + Seconds(2), "pened"}};
    const auto section = ReportSections::phone(input, ReportRedactor(std::vector<std::string>{"Anna"}));
    EXPECT_EQ(section, (ReportSection{ReportSide::iPhone,
                                      {{"Device", {"iOS: 17.4", "Name: [name removed]'s iPhone"}}},
                                      {{ten, "app: opened"},
                                       {ten + Seconds(1), "notification trail: Locking in 5 s for [name removed]"},
                                       {ten + Seconds(2), "notification trail: pened"},
                                       {ten + Seconds(6), "notification trail: opened"}},
                                      {}}));

    // Empty input gives a note only about the empty trail, with no blocks and no events.
    EXPECT_EQ(ReportSections::phone({}, ReportRedactor()),
              (ReportSection{ReportSide::iPhone, {}, {}, {"The iPhone's notification trail was empty."}}));
}
