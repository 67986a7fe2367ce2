#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "VelmorandCore/reports/Replay.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using namespace std::chrono_literals;

namespace {

using Kind = DebugLogRecord::Kind;
using Lock = ReplayResult::Lock;

constexpr FastDropRule fastOff{false, 21, -68};
constexpr IdleLockRule idleOff{false, 5, 12};

DebugLogRecord record(double time, Kind kind, std::optional<double> idle = std::nullopt) {
    DebugLogRecord r;
    r.time = at(time);
    r.kind = kind;
    if (idle) r.idle = Seconds(*idle);
    return r;
}

DebugLogRecord reading(double time, std::optional<double> dBm, std::optional<double> idle = std::nullopt) {
    DebugLogRecord r = record(time, Kind::rssi, idle);
    r.rssi = dBm;
    return r;
}

// One reading a second over [from, to].
void addReadings(std::vector<DebugLogRecord>& records, double from, double to, double dBm,
                 std::optional<double> idle = std::nullopt) {
    for (double t = from; t <= to; t += 1) records.push_back(reading(t, dBm, idle));
}

// Near at -50 up to 6 s, the link lost at 7, one tick at 30.
std::vector<DebugLogRecord> lostLink(std::optional<double> tickIdle = std::nullopt) {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 6, -50);
    records.push_back(record(7, Kind::connectionLost));
    records.push_back(record(30, Kind::tick, tickIdle));
    return records;
}

// -60 up to 19 s, then -80 up to `to`: below -70 from 23 s, below the lock level from 25 s.
std::vector<DebugLogRecord> walkAway(double to = 40) {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 19, -60);
    addReadings(records, 20, to, -80);
    return records;
}

// The user idle at the desk, then the signal sinks 14 dB below its usual level: only the idle
// rule sees it, and it locks only once a warning is out.
std::vector<DebugLogRecord> idleWalkAway() {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 59, -60, 10);
    addReadings(records, 60, 100, -74);
    return records;
}

Replay::Options options(std::optional<Seconds> tickInterval = 1s) { return {.tickInterval = tickInterval}; }

// The times at which the replay handled an event, real or synthetic.
std::vector<double> handledTimes(const std::vector<DebugLogRecord>& records, std::optional<Seconds> tickInterval) {
    std::vector<double> times;
    Replay::Options o = options(tickInterval);
    o.idleAt = [&times](Uptime t) -> std::optional<Seconds> {
        times.push_back(uptimeSeconds(t));
        return std::nullopt;
    };
    Replay::run(records, o);
    return times;
}

}  // namespace

TEST(Replay, NoRecordsGiveTheFreshEngine) {
    const ReplayResult result = Replay::run({}, options());
    EXPECT_EQ(result, ReplayResult{});
    EXPECT_EQ(result.finalStatus.phase, Phase::disarmed);
    EXPECT_EQ(result.finalStatus.proximity, Proximity::unknown);
    EXPECT_FALSE(result.finalStatus.isConnected);
    EXPECT_EQ(result.phase(at(0)), std::nullopt);
    EXPECT_EQ(result.debugLogText(), "time,event,rssi,smoothed,phase,idle\n");
}

TEST(Replay, LockOnASyntheticTickAfterALostLink) {
    const auto records = lostLink();
    const ReplayResult result = Replay::run(records, options());

    EXPECT_EQ(result.locks, (std::vector<Lock>{{at(22), LockReason::connectionLost, std::nullopt}}));
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(result.cancelledWarnings.empty());

    // The nine events and a lock marker at the tick's time; the ticks themselves leave none.
    ASSERT_EQ(result.records.size(), 10u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(result.records[i].rssi, -50.0);
    EXPECT_EQ(result.records[7].kind, Kind::connectionLost);
    EXPECT_EQ(result.records[7].phase, Phase::armed);
    EXPECT_EQ(result.records[8], (DebugLogRecord{at(22), Kind::lock, std::nullopt, -50.0, Phase::disarmed}));
    EXPECT_EQ(result.records[9].time, at(30));
    EXPECT_EQ(result.records[9].kind, Kind::tick);
    EXPECT_EQ(result.finalStatus.phase, Phase::disarmed);
    EXPECT_EQ(result.finalStatus.lastLockReason, LockReason::connectionLost);

    EXPECT_NE(result.debugLogText().find("\n22,lock,,-50,disarmed\n"), std::string::npos) << result.debugLogText();

    // The lock marker does not count: at the lock's time the phase is the event's before it.
    EXPECT_EQ(result.phase(at(22)), Phase::armed);
    EXPECT_EQ(result.phase(at(4.5)), Phase::disarmed);
    EXPECT_EQ(result.phase(at(30)), Phase::disarmed);
    EXPECT_EQ(result.phase(at(-1)), std::nullopt);
    EXPECT_EQ(result.phase(uptimeAt(kNaN)), std::nullopt);

    // Without gap filling nothing happens between 7 and 30: the lock comes with the tick.
    EXPECT_EQ(Replay::run(records, options(std::nullopt)).locks,
              (std::vector<Lock>{{at(30), LockReason::connectionLost, std::nullopt}}));
    EXPECT_EQ(Replay::firstLock(records, options()), (Lock{at(22), LockReason::connectionLost, std::nullopt}));
    // Pure: the same input gives the same result.
    EXPECT_EQ(Replay::run(records, options()), result);
}

TEST(Replay, GapsAreFilledWithTicksStrictlyBeforeTheNextRecord) {
    struct Case {
        std::vector<DebugLogRecord> records;
        std::optional<Seconds> interval;
        std::vector<double> handled;
        const char* label;
    };
    const Case cases[] = {
        {{reading(0, -60), reading(3.5, -60)}, 1s, {0, 1, 2, 3, 3.5}, "3.5 s gap"},
        {{reading(0, -60), reading(3, -60)}, 1s, {0, 1, 2, 3}, "3 s gap"},
        {{reading(0, -60), reading(1, -60)}, 1s, {0, 1}, "no gap"},
        {{reading(0, -60), reading(1, -60)}, 0.25s, {0, 0.25, 0.5, 0.75, 1}, "quarter seconds"},
        {{reading(0, -60), reading(3.5, -60)}, std::nullopt, {0, 3.5}, "no interval"},
        {{reading(0, -60), reading(3.5, -60)}, 0s, {0, 3.5}, "interval 0"},
        {{reading(0, -60), reading(3.5, -60)}, -1s, {0, 3.5}, "negative interval"},
        {{reading(0, -60), reading(3.5, -60)}, Seconds(kNaN), {0, 3.5}, "NaN interval"},
        {{reading(0, -60), reading(3.5, -60)}, Seconds(kInf), {0, 3.5}, "infinite interval"},
        // Nothing comes before the first handled record; skipped records leave the last time as it was.
        {{record(-5, Kind::lock), reading(-3, std::nullopt), reading(0, -60), reading(2.5, std::nullopt),
          record(2.7, Kind::lock), reading(4, -60)},
         1s,
         {0, 1, 2, 3, 4},
         "skipped records"},
        // A record earlier than the last one opens no gap; the next gap runs from it.
        {{reading(5, -60), reading(2, -60), reading(4, -60)}, 1s, {5, 2, 3, 4}, "time going back"},
    };
    for (const auto& c : cases) EXPECT_EQ(handledTimes(c.records, c.interval), c.handled) << c.label;

    // Multiplied, not summed: a tenth added up thirty times would land just short of 3.
    const auto tenths = handledTimes({reading(0, -60), reading(3.05, -60)}, 0.1s);
    ASSERT_EQ(tenths.size(), 32u);
    EXPECT_EQ(tenths[30], 30 * 0.1);
}

TEST(Replay, GapFillingIsBounded) {
    using std::chrono::duration_cast;
    // One gap: at most an hour of ticks at one a second, whatever the gap or the spacing.
    EXPECT_EQ(handledTimes({reading(0, -60), reading(1e12, -60)}, 1s).size(), Replay::maxTicksPerGap + 2);
    const auto fine = handledTimes({reading(0, -60), reading(10, -60)}, Seconds(1e-9));
    ASSERT_EQ(fine.size(), Replay::maxTicksPerGap + 2);
    EXPECT_EQ(fine[Replay::maxTicksPerGap], 3600 * 1e-9);
    EXPECT_EQ(handledTimes({reading(0, -60), reading(kInf, -60)}, 1s).size(), Replay::maxTicksPerGap + 2);

    // After the cut the next record is handled as after a break in the recording.
    auto records = lostLink();
    records.back().time = at(1e12);
    const ReplayResult result = Replay::run(records, options());
    EXPECT_EQ(result.locks, (std::vector<Lock>{{at(22), LockReason::connectionLost, std::nullopt}}));
    EXPECT_EQ(result.records.back().time, at(1e12));

    // A whole run: at most a million ticks.
    std::vector<DebugLogRecord> sparse;
    for (int i = 0; i < 300; ++i) sparse.push_back(reading(i * 10'000.0, -60));
    EXPECT_EQ(handledTimes(sparse, 1s).size(), Replay::maxSyntheticTicks + 300);
}

TEST(Replay, SkippedRecordsLeaveNoTrace) {
    const auto clean = lostLink();
    std::vector<DebugLogRecord> noisy;
    for (const auto& r : clean) {
        noisy.push_back(r);
        noisy.push_back(reading(uptimeSeconds(r.time) + 0.5, std::nullopt));
        noisy.push_back(record(uptimeSeconds(r.time) + 0.7, Kind::lock));
    }
    EXPECT_EQ(Replay::run(noisy, options()), Replay::run(clean, options()));
}

TEST(Replay, AWarningBeforeTheLockGivesItsLeadAndIsCancelledByIt) {
    Replay::Options o = options();
    o.fastDrop = fastOff;
    o.idleLock = idleOff;
    o.warningLevel = -70;
    const ReplayResult result = Replay::run(walkAway(), o);
    EXPECT_EQ(result.warnings, std::vector<Uptime>{at(24)});
    EXPECT_EQ(result.locks, (std::vector<Lock>{{at(35), LockReason::signalFar, 11s}}));
    EXPECT_EQ(result.cancelledWarnings, std::vector<Uptime>{at(35)});

    // Unsent warnings go out at every step while the signal stays low, and never reach the engine.
    o.warningsSent = false;
    const ReplayResult unsent = Replay::run(walkAway(), o);
    std::vector<Uptime> everySecond;
    for (double t = 24; t < 35; t += 1) everySecond.push_back(at(t));
    EXPECT_EQ(unsent.warnings, everySecond);
    EXPECT_EQ(unsent.locks, (std::vector<Lock>{{at(35), LockReason::signalFar, std::nullopt}}));
    EXPECT_TRUE(unsent.cancelledWarnings.empty());

    // Without a warn level the deadline alone brings the warning, 7 s ahead.
    o.warningsSent = true;
    o.warningLevel = std::nullopt;
    const ReplayResult byDeadline = Replay::run(walkAway(), o);
    EXPECT_EQ(byDeadline.warnings, std::vector<Uptime>{at(28)});
    EXPECT_EQ(byDeadline.locks, (std::vector<Lock>{{at(35), LockReason::signalFar, 7s}}));
}

TEST(Replay, TheEngineOptionsReachTheEngine) {
    struct Case {
        Seconds warningMinimum;
        bool warningsSent;
        std::optional<double> adaptiveLevel;
        Lock lock;
        const char* label;
    };
    const Case cases[] = {
        {0s, true, std::nullopt, {at(35), LockReason::signalFar, 7s}, "plain"},
        // The deadline's warning at 28 has been out long enough by 35.
        {3s, true, std::nullopt, {at(35), LockReason::signalFar, 7s}, "warning minimum met"},
        {8s, true, std::nullopt, {at(36), LockReason::signalFar, 8s}, "held for the warning minimum"},
        // A warning that never reaches the engine holds the lock to the bound of the hold.
        {3s, false, std::nullopt, {at(42), LockReason::signalFar, std::nullopt}, "held to the bound"},
        {0s, true, -70.0, {at(33), LockReason::adaptiveLevel, 7s}, "adaptive level"},
    };
    for (const auto& c : cases) {
        Replay::Options o = options();
        o.fastDrop = fastOff;
        o.idleLock = idleOff;
        o.warningMinimum = c.warningMinimum;
        o.warningsSent = c.warningsSent;
        o.adaptiveLevel = c.adaptiveLevel;
        EXPECT_EQ(Replay::run(walkAway(60), o).locks, std::vector<Lock>{c.lock}) << c.label;
        EXPECT_EQ(Replay::firstLock(walkAway(60), o), c.lock) << c.label;
    }
}

TEST(Replay, TheIdleRuleWaitsForAWarningAndTheEnginesHoldForcesOne) {
    Replay::Options o = options();
    o.fastDrop = fastOff;
    const ReplayResult plain = Replay::run(idleWalkAway(), o);
    EXPECT_EQ(plain.warnings, std::vector<Uptime>{at(70)});
    EXPECT_EQ(plain.locks, (std::vector<Lock>{{at(77), LockReason::idleAway, 7s}}));
    // The idle of the first records is carried to every later one.
    EXPECT_EQ(plain.records.back().idle, Seconds(10));

    // A touch at 72 ends the stretch; spacing keeps the next deadline's warning back, and
    // only the engine's hold, once the idle rule is due, forces one out.
    auto touched = idleWalkAway();
    touched[72].idle = Seconds(0);
    touched[73].idle = Seconds(10);
    const ReplayResult forced = Replay::run(touched, o);
    EXPECT_EQ(forced.warnings, (std::vector<Uptime>{at(70), at(83)}));
    EXPECT_EQ(forced.cancelledWarnings, (std::vector<Uptime>{at(72), at(84)}));
    EXPECT_EQ(forced.locks, (std::vector<Lock>{{at(84), LockReason::idleAway, 1s}}));

    // A source of idle times overrides the records' own; where it is silent the records' hold.
    o.idleAt = [](Uptime) -> std::optional<Seconds> { return 0s; };
    EXPECT_TRUE(Replay::run(idleWalkAway(), o).locks.empty());
    o.idleAt = [](Uptime) -> std::optional<Seconds> { return std::nullopt; };
    EXPECT_EQ(Replay::run(idleWalkAway(), o), plain);
    o.idleAt = nullptr;

    // A warning that is not sent never lets the idle rule lock.
    o.warningsSent = false;
    EXPECT_TRUE(Replay::run(idleWalkAway(), o).locks.empty());
}

TEST(Replay, TheIdleOfTheRecordAfterAGapGoesWithItsTicks) {
    const ReplayResult result = Replay::run(lostLink(9), options());
    ASSERT_EQ(result.records.size(), 10u);
    EXPECT_EQ(result.records[8].kind, Kind::lock);
    EXPECT_EQ(result.records[8].idle, Seconds(9));
    EXPECT_EQ(result.records[7].idle, std::nullopt);
}

TEST(Replay, DebugLogText) {
    std::vector<DebugLogRecord> walk = idleWalkAway();
    const std::string text = "# a note\n" + DebugLogRecord::csvText(walk);
    const auto replayed = Replay::runDebugLog(text, Settings::standard(), fastOff, 1s);
    ASSERT_TRUE(std::holds_alternative<ReplayResult>(replayed));
    const auto& result = std::get<ReplayResult>(replayed);
    // The idle rule is always on in a debug-log replay.
    ASSERT_EQ(result.locks.size(), 1u);
    EXPECT_EQ(result.locks[0].reason, LockReason::idleAway);
    Replay::Options o = options();
    o.fastDrop = fastOff;
    EXPECT_EQ(result, Replay::run(walk, o));

    // The replay's own text reads back and replays the same.
    const auto again = Replay::runDebugLog(result.debugLogText(), Settings::standard(), fastOff, 1s);
    ASSERT_TRUE(std::holds_alternative<ReplayResult>(again));
    EXPECT_EQ(std::get<ReplayResult>(again).locks, result.locks);

    // A bad line comes back as the parser reports it, and nothing is replayed.
    const std::string broken = "time,event,rssi,smoothed,phase,idle\n0,rssi,-60\n 12,walked,-70 \n";
    EXPECT_EQ(Replay::runDebugLog(broken, Settings::standard(), fastOff, 1s),
              (std::variant<ReplayResult, DebugLogRecord::ParseError>(
                  DebugLogRecord::ParseError{3, "12,walked,-70", std::string(DebugLogRecord::notARecord)})));
}
