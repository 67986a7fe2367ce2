/*
 * Tests missed-lock reports. On a report, LockLearning replays the last two minutes of this run's
 * readings at the stored settings, returns a LockSuggestion, journals each report as a JSON line
 * in missedFile, and publishes the result. Applying a suggestion with levels counts as a change by
 * hand and remembers the settings before it, so setting back can restore them whole. Dismissing
 * clears the result. The helpers build synthetic walks away and back, and play them against the
 * simulated clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"
#include "VelmorandCore/engine/MissedLockReport.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using VelmorandCore::test::at;
using Kind = DebugLogRecord::Kind;
using S = LockSuggestion;
using Missed = LockLearning::MissedLockResult;

namespace VelmorandCore {
// Lets GoogleTest print a suggestion as its text in failure messages.
void PrintTo(const LockSuggestion& suggestion, std::ostream* out) { *out << suggestion.text(); }
}  // namespace VelmorandCore

namespace {

// Readings one second apart from `from` on, armed unless told: the replays see the raw value,
// which equals the smoothed one here.
void addReadings(std::vector<DebugLogRecord>& records, double from, int count, double dBm,
                 std::optional<Phase> phase = Phase::armed) {
    // Each reading is one second after the one before, so count readings span count minus one
    // seconds.
    for (int i = 0; i < count; ++i) records.push_back({at(from + i), Kind::rssi, dBm, dBm, phase});
}

// Near for 40 s, away for 40 s, near again for 40 s.
std::vector<DebugLogRecord> walkAwayAndBack(double nearDBm, double awayDBm) {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 40, nearDBm);
    addReadings(records, 40, 40, awayDBm);
    addReadings(records, 80, 40, nearDBm);
    return records;
}

// Old readings at -80 while in `phase`, then ten recent ones at -65, disarmed.
std::vector<DebugLogRecord> weakestWhile(Phase phase) {
    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 20, -80, phase);
    addReadings(records, 40, 10, -65, Phase::disarmed);
    return records;
}

// Watch level -66 and lock level -80, the first two fields. The remaining fields match the other
// settings in these tests.
constexpr Settings lowWatchAndLock{-66, -80, 5, 10, 15, 0};

class LockLearningReportsTest : public Velmorand::test::LearningWorld {
protected:
    std::vector<std::optional<Missed>> resultsSeen;
    Subscription watchResults;

    // Launches at `settings` stored by an earlier run and watches the result.
    void launchWith(const Settings& settings) {
        // Stored before launch, so the run starts from these settings.
        preferences.setEngine(settings);
        launch();
        // Drops results from earlier launches, so only this run's results are compared.
        resultsSeen.clear();
        watchResults = learning->missedResult().observe(
            [this](const std::optional<Missed>& result) { resultsSeen.push_back(result); });
    }

    // The records as the engine records them from now on; the clock ends at the last one.
    void play(std::vector<DebugLogRecord> records) {
        // Record times are offsets from the current uptime. Records from 0 to 119 played at uptime
        // 1000 end with the clock at 1119.
        const Seconds start = world.clock().uptime().time_since_epoch();
        for (auto& record : records) {
            record.time += start;
            learning->record(record);
        }
        world.runFor(records.back().time - world.clock().uptime());
    }

    // Runs a report and returns its suggestion, or NotEnoughData when no result was published.
    LockSuggestion reported() {
        learning->reportMissedLock();
        const auto& result = learning->missedResult().value();
        return result ? result->suggestion : S(S::NotEnoughData{});
    }

    std::vector<std::string> journal() {
        std::vector<std::string> lines;
        const std::string text = fileText(LockLearning::missedFile);
        // Splits on newlines; any text after the last newline is ignored.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
};

// The stored levels changed by hand after the report: applying starts from those.
TEST_F(LockLearningReportsTest, ApplyingARaiseIsAChangeByHandThatSettingBackUndoesWhole) {
    launchWith(lowWatchAndLock);
    // With a lock level of -80, the walk away to -73.5 never locks, so the report suggests raising
    // the lock level to -72 and keeping the watch level at -66.
    play(walkAwayAndBack(-62.5, -73.5));
    const S suggestion = reported();
    const auto* raise = std::get_if<S::Raise>(&suggestion.value);
    ASSERT_NE(raise, nullptr) << suggestion.text();
    ASSERT_EQ(raise->to, -72);
    ASSERT_EQ(raise->watch, -66);

    // Levels changed by hand after the report. Applying puts the suggested levels onto these, and
    // remembers them in appliedBefore.
    const Settings byHand{-54, -60, 5, 10, 15, 0};
    preferences.setEngine(byHand);
    calls.clear();
    resultsSeen.clear();
    learning->applySuggestedLevels();
    const Settings applied{-66, -72, 5, 10, 15, 0};
    EXPECT_EQ(preferences.engine().value(), applied);
    EXPECT_EQ(storedValue<Settings>("engineSettings"), applied);
    EXPECT_EQ(calls, std::vector<std::string>{"manual"});
    EXPECT_EQ(lastNote(), "# levels set after a report: lock -60 to -72 dBm, watch -54 to -66 dBm");
    const Missed appliedResult{.suggestion = suggestion, .appliedBefore = byHand};
    EXPECT_EQ(resultsSeen, std::vector<std::optional<Missed>>{appliedResult});

    // A second apply changes nothing, makes no call and publishes no result.
    learning->applySuggestedLevels();
    EXPECT_EQ(preferences.engine().value(), applied);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(resultsSeen.size(), 1u);

    // Setting back restores the levels and every other field of byHand, so the delay change is
    // undone as well.
    Settings delayChanged = applied;
    delayChanged.farDelay = 30;
    preferences.setEngine(delayChanged);
    calls.clear();
    learning->setLevelsBack();
    EXPECT_EQ(preferences.engine().value(), byHand);
    EXPECT_EQ(storedValue<Settings>("engineSettings"), byHand);
    EXPECT_EQ(calls, std::vector<std::string>{"manual"});
    EXPECT_EQ(lastNote(), "# levels set back: lock -60 dBm, watch -54 dBm");
    EXPECT_EQ(learning->missedResult().value(), (Missed{.suggestion = suggestion, .appliedBefore = std::nullopt}));

    // With nothing remembered, a second set back does nothing.
    learning->setLevelsBack();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(resultsSeen.size(), 2u);
    learning->applySuggestedLevels();  // the suggestion can be applied again
    EXPECT_EQ(preferences.engine().value(), applied);
}

TEST_F(LockLearningReportsTest, OnlySuggestionsWithLevelsCanBeApplied) {
    struct Case {
        const char* name;
        std::vector<DebugLogRecord> records;
        Settings settings;
        std::optional<Settings> applied;  // none: nothing to apply
        std::string note;
    };
    // One armed reading at -77 among the old -80 readings, so armed and disarmed signals are not
    // told apart.
    std::vector<DebugLogRecord> armedNearTheWeakest = weakestWhile(Phase::disarmed);
    armedNearTheWeakest[4] = {at(4), Kind::rssi, -77.0, -77.0, Phase::armed};
    std::vector<DebugLogRecord> tooShort;
    // Nineteen readings are too few to judge.
    addReadings(tooShort, 0, 19, -70);
    // Each case name is the start of the expected suggestion's text. Only the first two cases
    // carry levels to apply.
    const std::vector<Case> cases{
        {"watchLevelTooHigh",
         weakestWhile(Phase::disarmed),
         {-55, -70, 5, 10, 15, 0},
         Settings{-68, -73, 5, 10, 15, 0},
         "# levels set after a report: lock -70 to -73 dBm, watch -55 to -68 dBm"},
        {"raise", walkAwayAndBack(-62.5, -73.5), lowWatchAndLock, Settings{-66, -72, 5, 10, 15, 0},
         "# levels set after a report: lock -80 to -72 dBm, watch -66 to -66 dBm"},
        {"notWatching", weakestWhile(Phase::grace), {-55, -80, 5, 10, 15, 0}, std::nullopt, ""},
        {"noSeparation", armedNearTheWeakest, {-55, -90, 5, 10, 15, 0}, std::nullopt, ""},
        {"notEnoughData", tooShort, lowWatchAndLock, std::nullopt, ""},
        {"wouldHaveLocked", walkAwayAndBack(-50, -90), lowWatchAndLock, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchWith(c.settings);
        play(c.records);
        const S suggestion = reported();
        EXPECT_TRUE(suggestion.text().starts_with(c.name)) << suggestion.text();
        const std::string noteBefore = lastNote();
        calls.clear();
        resultsSeen.clear();

        // Setting back before anything was applied leaves the settings as they are.
        learning->setLevelsBack();  // nothing applied yet
        learning->applySuggestedLevels();
        // Cases with nothing to apply leave the settings, the note, the results and the calls
        // untouched.
        EXPECT_EQ(preferences.engine().value(), c.applied.value_or(c.settings));
        EXPECT_EQ(lastNote(), c.applied ? c.note : noteBefore);
        EXPECT_EQ(resultsSeen.size(), c.applied ? 1u : 0u);
        EXPECT_EQ(calls, c.applied ? std::vector<std::string>{"manual"} : std::vector<std::string>{});
    }
}

// Judged at the stored levels: the levels in force (lock -63, from the unlock samples at -60)
// would not have locked at -61.5, the stored lock level -60 does.
TEST_F(LockLearningReportsTest, TheReportJudgesAndJournalsTheStoredSettingsAndTheLastTwoMinutes) {
    // Twelve unlock samples at -60 make the levels in force differ from the stored ones.
    storeValue("presenceProfile", unlockSamples(-60, 12));
    launchWith(Settings::macDefault());
    ASSERT_NE(learning->effectiveSettings(), Settings::macDefault());

    std::vector<DebugLogRecord> records;
    addReadings(records, 0, 20, -40);  // out of the window by the time of the report
    // Shifted 20 s, the walk runs from 20 to 139.
    const auto walk = walkAwayAndBack(-50, -61.5);
    for (auto record : walk) {
        record.time += Seconds(20);
        records.push_back(record);
    }
    // Index 80 is the reading at 80, so the lock marker at 79.5 keeps the records in time order.
    records.insert(records.begin() + 80, DebugLogRecord(at(79.5), Kind::lock));  // left out of the report
    play(records);
    // The clock reaches 140, so two minutes back reaches 20, and the -40 readings at 0 through 19
    // drop out.
    world.runFor(Seconds(1));

    const S suggestion = reported();
    EXPECT_EQ(suggestion, S(S::WouldHaveLocked{}));
    EXPECT_EQ(lastNote(), "# missed lock reported: wouldHaveLocked");
    EXPECT_EQ(resultsSeen,
              (std::vector<std::optional<Missed>>{Missed{.suggestion = suggestion, .appliedBefore = std::nullopt}}));

    const auto lines = journal();
    ASSERT_EQ(lines.size(), 1u);
    const auto report = MissedLockReport::fromJsonString(lines[0]);
    ASSERT_TRUE(report);
    // The journal line records the stored settings rather than the levels in force.
    EXPECT_EQ(report->version, 1);
    EXPECT_EQ(report->reportedAt, now());
    EXPECT_EQ(report->settings, Settings::macDefault());
    EXPECT_EQ(report->outcome, "wouldHaveLocked");
    // The walk alone, its times from its first reading, the lock marker left out.
    EXPECT_EQ(report->trace, DebugLogRecord::csvText(walk));
}

TEST_F(LockLearningReportsTest, OnlyTheLastTwoMinutesOfThisRunAreJudged) {
    launchWith(lowWatchAndLock);
    play(walkAwayAndBack(-62.5, -73.5));
    ASSERT_TRUE(std::holds_alternative<S::Raise>(reported().value));
    // The walk ended at 119, so the clock is now 224 and the window starts at 104. The walk away
    // has gone, and only 16 near readings remain.
    world.runFor(Seconds(105));  // the walk away has left the window
    EXPECT_EQ(reported(), S(S::NotEnoughData{}));

    // Within two minutes of a launch only the records since then count.
    play(walkAwayAndBack(-62.5, -73.5));
    // Relaunching after the walk means that only the 15 readings since the launch count, even
    // though the walk is within two minutes.
    launchWith(lowWatchAndLock);
    std::vector<DebugLogRecord> sinceLaunch;
    addReadings(sinceLaunch, 1, 15, -62.5);
    play(sinceLaunch);
    EXPECT_EQ(reported(), S(S::NotEnoughData{}));
}

TEST_F(LockLearningReportsTest, ANewReportReplacesTheResultAndAnEqualOneTellsNoOne) {
    launchWith(lowWatchAndLock);
    play(walkAwayAndBack(-62.5, -73.5));
    ASSERT_TRUE(std::holds_alternative<S::Raise>(reported().value));
    // An equal second report is journaled, but it publishes no new result.
    reported();
    EXPECT_EQ(journal().size(), 2u);  // each report is journaled
    EXPECT_EQ(resultsSeen.size(), 1u);

    learning->applySuggestedLevels();
    const Settings applied = preferences.engine().value();
    ASSERT_NE(applied, lowWatchAndLock);
    // A new report leaves the applied levels in place but replaces the result, dropping
    // appliedBefore.
    reported();
    EXPECT_EQ(preferences.engine().value(), applied);  // not set back
    ASSERT_EQ(resultsSeen.size(), 3u);
    EXPECT_FALSE(resultsSeen.back()->appliedBefore);

    // Only the first dismiss publishes the cleared result.
    learning->dismissMissedResult();
    learning->dismissMissedResult();
    EXPECT_EQ(resultsSeen.size(), 4u);
    EXPECT_EQ(resultsSeen.back(), std::nullopt);
    // With no result, neither apply nor set back does anything.
    learning->applySuggestedLevels();
    learning->setLevelsBack();
    EXPECT_EQ(preferences.engine().value(), applied);
    EXPECT_EQ(resultsSeen.size(), 4u);
}

}  // namespace
