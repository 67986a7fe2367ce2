#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "VelmorandCore/reports/LockSuggestion.hpp"
#include "VelmorandCore/reports/Replay.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace VelmorandCore {
void PrintTo(const LockSuggestion& suggestion, std::ostream* out) { *out << suggestion.text(); }
}  // namespace VelmorandCore

namespace {

using Kind = DebugLogRecord::Kind;
using S = LockSuggestion;

// Watch -65, lock -80, the standard delays.
constexpr Settings lowLock{-65, -80, 5, 10, 15, 0};

// A reading as the engine recorded it; the replays see only `rssi`.
DebugLogRecord reading(double time, double smoothed, std::optional<Phase> phase = Phase::armed, double rssi = -60) {
    return {at(time), Kind::rssi, rssi, smoothed, phase, std::nullopt};
}

// `count` readings one second apart from `from`, all with the same smoothed value and phase.
void addReadings(std::vector<DebugLogRecord>& records, double from, int count, double smoothed,
                 std::optional<Phase> phase = Phase::armed) {
    for (int i = 0; i < count; ++i) records.push_back(reading(from + i, smoothed, phase));
}

// The weakest readings old and taken in `phase`, then ten recent ones from which the near level comes.
std::vector<DebugLogRecord> weakestWhile(std::optional<Phase> phase, double near = -65) {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 20, -80, phase);
    addReadings(records, 40, 10, near, Phase::disarmed);
    return records;
}

// What the engine at `settings` records for one reading a second: near at `nearDBm` for 40 s,
// away at `awayDBm` for 40 s, near again for 40 s, as a two-minute window holds it.
std::vector<DebugLogRecord> walkAwayAndBack(double nearDBm, double awayDBm, const Settings& settings) {
    std::vector<DebugLogRecord> raw;
    for (int t = 0; t < 120; ++t) {
        raw.push_back({at(t), Kind::rssi, t >= 40 && t < 80 ? awayDBm : nearDBm});
    }
    auto records = Replay::run(raw, {.settings = settings, .tickInterval = Seconds(1)}).records;
    std::erase_if(records, [](const DebugLogRecord& r) { return r.kind == Kind::lock; });
    return records;
}

double weakestOf(const std::vector<DebugLogRecord>& records) {
    double weakest = 0;
    for (const auto& r : records) {
        if (r.smoothed) weakest = std::min(weakest, *r.smoothed);
    }
    return weakest;
}

}  // namespace

TEST(LockSuggestion, TooFewReadingsOrTooShortASpan) {
    std::vector<DebugLogRecord> few{reading(0, -70)};
    addReadings(few, 43, 18, -70);
    EXPECT_EQ(S(few, lowLock), S(S::NotEnoughData{}));

    std::vector<DebugLogRecord> brief;
    for (int i = 0; i < 40; ++i) brief.push_back(reading(i * 19.5 / 39, -70));
    EXPECT_EQ(S(brief, lowLock), S(S::NotEnoughData{}));
    brief.back().time = at(20);
    EXPECT_NE(S(brief, lowLock), S(S::NotEnoughData{}));

    // Other kinds, readings without a smoothed value, and readings that cannot be ordered do not count.
    auto padded = few;
    padded.push_back({at(61), Kind::tick, std::nullopt, -70.0, Phase::armed});
    padded.push_back({at(62), Kind::lock, std::nullopt, -70.0, Phase::armed});
    padded.push_back({at(63), Kind::rssi, -70.0, std::nullopt, Phase::armed});
    padded.push_back(reading(64, kNaN));
    padded.push_back(reading(65, -kInf));
    padded.push_back(reading(kNaN, -70));
    padded.push_back(reading(kInf, -70));
    EXPECT_EQ(S(padded, lowLock), S(S::NotEnoughData{}));
    few.push_back(reading(61, -70));
    EXPECT_NE(S(few, lowLock), S(S::NotEnoughData{}));

    // 30 readings over 60 s with only 7 in the last 20 s.
    std::vector<DebugLogRecord> sparseEnd;
    addReadings(sparseEnd, 0, 23, -70);
    for (int i = 0; i < 7; ++i) sparseEnd.push_back(reading(41 + i * 3, -70));
    EXPECT_EQ(S(sparseEnd, lowLock), S(S::NotEnoughData{}));
    sparseEnd.push_back(reading(60, -70));
    EXPECT_NE(S(sparseEnd, lowLock), S(S::NotEnoughData{}));
}

TEST(LockSuggestion, TheNearLevelIsTheTenthPercentileOfTheLastTwentySeconds) {
    // Shown through watchLevelTooHigh, whose first value is the near level.
    const auto nearLevel = [](const std::vector<DebugLogRecord>& records) {
        const S found(records, Settings{-40, -100, 5, 10, 15, 0});
        const auto* tooHigh = std::get_if<S::WatchLevelTooHigh>(&found.value);
        return tooHigh ? tooHigh->near : kNaN;
    };

    // Ten recent values beginning -72, -70: index 1, the whole number nearest to 0.9.
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 20, -90, Phase::disarmed);
    const double recent[] = {-60, -50, -70, -55, -72, -60, -61, -58, -52, -66};
    for (int i = 0; i < 10; ++i) records.push_back(reading(22 + 2 * i, recent[i], Phase::disarmed));
    EXPECT_EQ(nearLevel(records), -70);

    const std::pair<int, int> indexByCount[] = {{8, 1}, {15, 1}, {16, 2}, {25, 2}, {26, 3}, {35, 3}};
    for (const auto& [count, index] : indexByCount) {
        std::vector<DebugLogRecord> window;
        addReadings(window, 0, 20, -99, Phase::disarmed);
        // Spread over exactly the last 20 s, both ends included.
        for (int i = 0; i < count; ++i) {
            window.push_back(reading(40 - 20.0 * (count - 1 - i) / (count - 1), -90.0 + i, Phase::disarmed));
        }
        EXPECT_EQ(nearLevel(window), -90.0 + index) << count << " readings";
    }
}

TEST(LockSuggestion, NotWatchingAtTheWeakestReading) {
    struct Case {
        std::optional<Phase> phase;
        double watchLevel;
        double lockLevel;
        LockSuggestion expected;
    };
    const Case cases[] = {
        {Phase::disarmed, -55, -80, S::WatchLevelTooHigh{-65, -68, -80}},
        {Phase::disarmed, -55, -70, S::WatchLevelTooHigh{-65, -68, -73}},
        {Phase::disarmed, -67.5, -80, S::WatchLevelTooHigh{-65, -68, -80}},
        // At or below the near level less 3 dB the watch level is not to blame.
        {Phase::disarmed, -68, -80, S::NotWatching{Phase::disarmed}},
        {Phase::disarmed, -70, -80, S::NotWatching{Phase::disarmed}},
        {Phase::grace, -55, -80, S::NotWatching{Phase::grace}},
        {Phase::paused, -55, -80, S::NotWatching{Phase::paused}},
        {Phase::paused, -70, -80, S::NotWatching{Phase::paused}},
    };
    for (const auto& c : cases) {
        const Settings settings{c.watchLevel, c.lockLevel, 5, 10, 15, 0};
        EXPECT_EQ(S(weakestWhile(c.phase), settings), c.expected) << S(weakestWhile(c.phase), settings).text();
    }

    // On ties the earliest weakest reading gives the phase.
    const Settings highWatch{-55, -80, 5, 10, 15, 0};
    auto tied = weakestWhile(Phase::disarmed);
    tied[7].phase = Phase::grace;
    EXPECT_EQ(S(tied, highWatch), S(S::WatchLevelTooHigh{-65, -68, -80}));
    tied[0].phase = Phase::paused;
    EXPECT_EQ(S(tied, highWatch), S(S::NotWatching{Phase::paused}));

    // The weakest taken in grace, a reading within 3 dB of it disarmed: the weakest's phase counts.
    auto mixed = weakestWhile(Phase::disarmed);
    mixed[3] = reading(3, -81, Phase::grace);
    EXPECT_EQ(S(mixed, lowLock), S(S::NotWatching{Phase::grace}));
    // A reading more than 3 dB above the weakest does not stop the analysis from answering here.
    mixed[5] = reading(5, -77.9, Phase::armed);
    EXPECT_EQ(S(mixed, lowLock), S(S::NotWatching{Phase::grace}));
}

TEST(LockSuggestion, AnArmedReadingNearTheWeakestLeadsToTheReplays) {
    // Nothing in these records locks (their readings are all -60), so the walk finds no level.
    for (const auto& [time, phase] : {std::pair{4.0, std::optional(Phase::armed)}, {9.0, std::nullopt}}) {
        auto records = weakestWhile(Phase::disarmed);
        records[static_cast<std::size_t>(time)] = reading(time, -77, phase);
        EXPECT_EQ(S(records, Settings{-55, -90, 5, 10, 15, 0}), S(S::NoSeparation{-80, -65}));
    }

    // Lock level -75, near level -70: the walk has no candidate up to -78.
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 20, -76);
    addReadings(records, 20, 20, -70);
    const Settings settings{-72, -75, 5, 10, 15, 0};
    EXPECT_EQ(S(records, settings), S(S::NoSeparation{-76, -70}));
    // Unless the current settings lock on the trace.
    for (int i = 0; i < 20; ++i) records[static_cast<std::size_t>(i)].rssi = -50;
    for (int i = 20; i < 40; ++i) records[static_cast<std::size_t>(i)].rssi = -90;
    EXPECT_EQ(S(records, settings), S(S::WouldHaveLocked{}));
}

TEST(LockSuggestion, RaiseProposesOneDecibelAboveTheFirstLevelThatLocks) {
    // Near -59.5 (P just below it, L = -68), away at -74.5: the first lock level that locks is -74.
    const auto trace = walkAwayAndBack(-59.5, -74.5, lowLock);
    const double m = weakestOf(trace);
    EXPECT_LT(m, -74.4);
    EXPECT_FALSE(S::wouldHaveLocked(trace, lowLock));
    EXPECT_EQ(S(trace, lowLock), S(S::Raise{-73, -65, m}));
    // A higher watch level gives way to the near level less 3 dB, a lower one to the candidate plus 4.
    const auto high = S(trace, Settings{-50, -80, 5, 10, 15, 0});
    const auto* raise = std::get_if<S::Raise>(&high.value);
    ASSERT_NE(raise, nullptr) << high.text();
    EXPECT_EQ(raise->to, -73);
    EXPECT_GT(raise->watch, -62.6);
    EXPECT_LT(raise->watch, -62.5);

    // Near -61.5 (L = -70), away at -70.5: the level that locks is -70, and the proposal stays at L.
    const auto closer = walkAwayAndBack(-61.5, -70.5, lowLock);
    EXPECT_EQ(S(closer, lowLock), S(S::Raise{-70, -65, weakestOf(closer)}));

    // A phone that is near at -30.5: the proposed watch level stops at -40.
    const Settings nearby{-35, -60, 5, 10, 15, 0};
    const auto close = walkAwayAndBack(-30.5, -45.5, nearby);
    EXPECT_EQ(S(close, nearby), S(S::Raise{-44, -40, weakestOf(close)}));

    // The current settings lock: the miss lies elsewhere.
    EXPECT_TRUE(S::wouldHaveLocked(trace, Settings{-65, -74, 5, 10, 15, 0}));
    EXPECT_EQ(S(trace, Settings{-65, -74, 5, 10, 15, 0}), S(S::WouldHaveLocked{}));

    // Settings that are not valid never lock as they are, yet a walk from them can still find a level.
    EXPECT_FALSE(S::wouldHaveLocked(trace, Settings{-80, -70, 5, 10, 15, 0}));
    EXPECT_FALSE(S::wouldHaveLocked(trace, Settings{-65, -74, 5, -1, 15, 0}));
    EXPECT_EQ(S(trace, Settings{-80, -80, 5, 10, 15, 0}), S(S::Raise{-73, -69, m}));
    // Invalid delays make every candidate invalid.
    const auto noDelay = S(trace, Settings{-65, -80, 5, -1, 15, 0});
    EXPECT_TRUE(std::holds_alternative<S::NoSeparation>(noDelay.value)) << noDelay.text();
}

TEST(LockSuggestion, TheWalkIsBounded) {
    const auto trace = walkAwayAndBack(-59.5, -74.5, lowLock);
    const S expected(S::Raise{-73, -65, weakestOf(trace)});
    // However low the lock level, the walk starts at -127, where a radio's readings end.
    for (const double lockLevel : {-128.0, -1e300, -kInf}) {
        EXPECT_EQ(S(trace, Settings{-65, lockLevel, 5, 10, 15, 0}), expected) << lockLevel;
    }
    // A lock level that is not a number leaves no level to walk.
    const auto nan = S(trace, Settings{-65, kNaN, 5, 10, 15, 0});
    EXPECT_TRUE(std::holds_alternative<S::NoSeparation>(nan.value)) << nan.text();
}

TEST(LockSuggestion, TextForms) {
    const std::pair<LockSuggestion, std::string> cases[] = {
        {S::NotEnoughData{}, "notEnoughData"},
        {S::WouldHaveLocked{}, "wouldHaveLocked"},
        {S::NotWatching{Phase::grace}, "notWatching(VelmorandCore.Phase.grace)"},
        {S::NotWatching{Phase::disarmed}, "notWatching(VelmorandCore.Phase.disarmed)"},
        {S::WatchLevelTooHigh{-61, -64, -69}, "watchLevelTooHigh(near: -61.0, watch: -64.0, lock: -69.0)"},
        {S::Raise{-71, -58, -80.3}, "raise(to: -71.0, watch: -58.0, weakest: -80.3)"},
        {S::NoSeparation{-80.3, -77.4}, "noSeparation(weakest: -80.3, near: -77.4)"},
        {S::NoSeparation{-80.123456789, -0.0}, "noSeparation(weakest: -80.123456789, near: -0.0)"},
        {S::WatchLevelTooHigh{-63.1, 0.1 + 0.2, -kInf},
         "watchLevelTooHigh(near: -63.1, watch: 0.30000000000000004, lock: -inf)"},
    };
    for (const auto& [suggestion, text] : cases) EXPECT_EQ(suggestion.text(), text);
}

TEST(LockSuggestion, Equality) {
    EXPECT_EQ(S(S::Raise{-71, -58, -80.3}), S(S::Raise{-71, -58, -80.3}));
    EXPECT_NE(S(S::Raise{-71, -58, -80.3}), S(S::Raise{-71, -58, -80.2}));
    EXPECT_NE(S(S::NotWatching{Phase::grace}), S(S::NotWatching{Phase::paused}));
    EXPECT_NE(S(S::NotEnoughData{}), S(S::WouldHaveLocked{}));
    EXPECT_EQ(S(S::NoSeparation{-0.0, -70}), S(S::NoSeparation{0.0, -70}));
    EXPECT_NE(S(S::NoSeparation{kNaN, -70}), S(S::NoSeparation{kNaN, -70}));
}
