#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "VelmorandCore/engine/SignalTrace.hpp"

using namespace VelmorandCore;
using Kind = DebugLogRecord::Kind;
using Interval = SignalTrace::Interval;

namespace {

DebugLogRecord tickAt(double time, std::optional<Phase> phase = Phase::armed) {
    return {uptimeAt(time), Kind::tick, std::nullopt, -60, phase};
}

DebugLogRecord lockAt(double time) { return {uptimeAt(time), Kind::lock, std::nullopt, -80, Phase::disarmed}; }

SignalTrace traceOf(const std::vector<DebugLogRecord>& records) {
    SignalTrace trace;
    for (const auto& record : records) trace.append(record);
    return trace;
}

std::vector<double> timesOf(const std::vector<DebugLogRecord>& records) {
    std::vector<double> times;
    for (const auto& record : records) times.push_back(uptimeSeconds(record.time));
    return times;
}

// The paused bands, as (start, end) in seconds.
std::vector<std::pair<double, double>> bandsOf(const std::vector<Interval>& intervals) {
    std::vector<std::pair<double, double>> bands;
    for (const auto& band : intervals) bands.emplace_back(uptimeSeconds(band.start), uptimeSeconds(band.end));
    return bands;
}

}  // namespace

TEST(SignalTrace, KeepsTheLastTwoMinutes) {
    SignalTrace trace;
    for (int t = 0; t <= 130; ++t) trace.append(tickAt(t));
    ASSERT_EQ(trace.records().size(), 121u);
    EXPECT_EQ(trace.records().front().time, uptimeAt(10));  // exactly at the cutoff: kept
    EXPECT_EQ(trace.records().back().time, uptimeAt(130));

    // Only an aged-out first record starts the dropping.
    EXPECT_EQ(traceOf({tickAt(200), tickAt(210), tickAt(5)}).records().size(), 3u);
}

TEST(SignalTrace, KeepsNoRecordWithoutAFiniteTime) {
    // Such a record would sit first forever and stop the dropping.
    SignalTrace trace = traceOf(
        {tickAt(std::numeric_limits<double>::quiet_NaN()), tickAt(std::numeric_limits<double>::infinity()), tickAt(0)});
    for (int t = 1; t <= 500; ++t) trace.append(tickAt(t));
    EXPECT_EQ(timesOf(trace.records()).front(), 380);
    EXPECT_EQ(trace.records().size(), 121u);
}

TEST(SignalTrace, WindowRecordsLeaveLockMarkersOut) {
    // Appended newest first, so that nothing is dropped.
    const auto trace = traceOf({tickAt(300.1), tickAt(179.9), tickAt(180), lockAt(250), tickAt(300)});
    EXPECT_EQ(timesOf(trace.records(Seconds(120), uptimeAt(300))), (std::vector<double>{180, 300}));
}

TEST(SignalTrace, PausedIntervalsAreCutAtTheWindowStart) {
    struct Case {
        const char* name;
        std::vector<DebugLogRecord> records;
        std::vector<std::pair<double, double>> intervals;  // of the 120 s up to 300
    };
    const Case cases[] = {
        {"open at the end",
         {tickAt(100, Phase::paused), tickAt(150, Phase::paused), tickAt(200), tickAt(250, Phase::paused)},
         {{180, 200}, {250, 300}}},
        {"ended before the window", {tickAt(100, Phase::paused), tickAt(179)}, {}},
        {"ended at the window start", {tickAt(100, Phase::paused), tickAt(180)}, {{180, 180}}},
        {"closed by a record without phase", {tickAt(200, Phase::paused), tickAt(210, std::nullopt)}, {{200, 210}}},
        {"lock markers and later records do not close",
         {tickAt(200, Phase::paused), lockAt(220), tickAt(300.5)},
         {{200, 300}}},
        {"several",
         {tickAt(200, Phase::paused), tickAt(201), tickAt(202, Phase::paused), tickAt(203)},
         {{200, 201}, {202, 203}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bandsOf(traceOf(c.records).intervals(Seconds(120), uptimeAt(300))), c.intervals) << c.name;
    }
}

TEST(SignalTrace, WindowCountsTimesFromItsFirstRecord) {
    const auto trace = traceOf({tickAt(150), tickAt(200.25), lockAt(201), tickAt(260)});
    EXPECT_EQ(trace.window(Seconds(100), uptimeAt(260)),
              "time,event,rssi,smoothed,phase,idle\n0,tick,,-60,armed\n59.75,tick,,-60,armed\n");
    EXPECT_EQ(trace.window(Seconds(10), uptimeAt(500)), "time,event,rssi,smoothed,phase,idle\n");
}

TEST(SignalTrace, LockSnapshotEndsWithTheLockMarker) {
    Status status;
    status.smoothedRSSI = -80.25;
    status.inputIdle = Seconds(12);
    const auto trace = traceOf({tickAt(995), tickAt(1000), lockAt(1000.2), tickAt(1000.5), tickAt(1029)});
    EXPECT_EQ(trace.lockSnapshot(status, uptimeAt(1030)),
              "time,event,rssi,smoothed,phase,idle\n"
              "0,tick,,-60,armed\n"
              "0.5,tick,,-60,armed\n"
              "29,tick,,-60,armed\n"
              "30,lock,,-80.2,disarmed,12\n");

    const auto uptimes = traceOf({tickAt(1000.2), tickAt(1029.7)});
    EXPECT_EQ(uptimes.lockSnapshot(Status{}, uptimeAt(1030)),
              "time,event,rssi,smoothed,phase,idle\n0,tick,,-60,armed\n29.5,tick,,-60,armed\n29.8,lock,,,disarmed\n");
}

TEST(SignalTrace, LockSnapshotWithoutRecentRecordsIsOnlyTheHeader) {
    EXPECT_EQ(SignalTrace{}.lockSnapshot(Status{}, uptimeAt(1030)), "time,event,rssi,smoothed,phase,idle\n");
    EXPECT_EQ(traceOf({tickAt(990), lockAt(1020)}).lockSnapshot(Status{}, uptimeAt(1030)),
              "time,event,rssi,smoothed,phase,idle\n");
}
