#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"
#include "VelmorandCore/engine/Journal.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

class LockAnswersTest : public Velmorand::test::LearningWorld {
protected:
    std::string verdictCall(LockVerdict verdict) {
        return std::string("verdict ") + (verdict == LockVerdict::good ? "good" : "mistake") + " at " +
               *iso8601Text(now() - Seconds(30));
    }
    bool noted(const std::string& line) const {
        return std::find(debugLog.lines.begin(), debugLog.lines.end(), line) != debugLog.lines.end();
    }
    std::vector<FeedbackRecord> journal() { return Journal::readFeedback(fileText(LockLearning::feedbackFile)); }
    void setStoredLevels(double lock, double watch) {
        Settings stored = Settings::macDefault();
        stored.farThreshold = lock;
        stored.nearThreshold = watch;
        preferences.setEngine(stored);
    }
};

TEST_F(LockAnswersTest, AMistakenFastDropLockRaisesTheDropAndTellsThePhone) {
    storeLedger({lockOf(0x1234, "fastDrop", -75, traceFalling(25))});
    launch().handleFeedback(0x1234, LockVerdict::mistake);
    EXPECT_EQ(learning->fastDropState().value().rule.drop, 27);  // max(21 + 2, ceil(25 + 2))
    EXPECT_EQ(storedValue<FastDropState>("fastDropState"), learning->fastDropState().value());
    EXPECT_EQ(calls, (std::vector<std::string>{verdictCall(LockVerdict::mistake), "effective", "ack 4660",
                                               "outcome 05 01 12 34 02 06"}));
    const std::string lockAt = *iso8601Text(now() - Seconds(30));
    EXPECT_EQ(std::vector<std::string>(debugLog.lines.end() - 3, debugLog.lines.end()),
              (std::vector<std::string>{
                  "# feedback: mistake for the lock at " + lockAt +
                      ", smoothed -75.0 dBm, lock level -60 dBm, lock after 10 s; heard " + *iso8601Text(now()),
                  "# learning: the early lock now needs a 27 dB fall, was 21 dB, because you said lock 4660 was a "
                  "mistake",
                  "# outcome for lock 4660: movedFarther(by: 6)",
              }));
    EXPECT_TRUE(learning->presence().value().mistakes.empty());  // a fast drop says nothing of the levels

    const auto filed = storedLedger()->locks[0];
    EXPECT_EQ(filed.verdict, LockVerdict::mistake);
    EXPECT_EQ(filed.outcome, FeedbackOutcome::movedFarther(6));
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].lockID, 0x1234);
    EXPECT_EQ(journal()[0].lock->id(), 0x1234);
}

// The fall asks for 12 dB, under the drop in force: the rule stays, but the presence mistake
// lowers the levels in force under -62 dBm.
TEST_F(LockAnswersTest, AMistakenSignalLockKeepsTheDropAndLowersTheLevels) {
    struct Case {
        double storedLock, storedWatch;
        std::vector<std::string> sent;
    };
    for (const auto& c : std::vector<Case>{
             {-60, -54, {"ack 9", "outcome 05 01 00 09 02 06"}}, {-70, -65, {"ack 9"}},  // already far enough
         }) {
        SCOPED_TRACE(c.storedLock);
        preferences.onManualEngineChange = nullptr;
        setStoredLevels(c.storedLock, c.storedWatch);
        store->remove("presenceProfile");
        (void)world.files().remove(LockLearning::feedbackFile);  // or the first answer seeds the profile
        storeLedger({lockOf(9, "signalFar", -62.5, traceFalling(10))});
        launch();
        calls.clear();
        learning->handleFeedback(9, LockVerdict::mistake);
        EXPECT_EQ(learning->fastDropState().value().rule.drop, 21);
        EXPECT_FALSE(store->data("fastDropState"));
        EXPECT_EQ(learning->presence().value().mistakes,
                  (std::vector<PresenceProfile::Sample>{{now() - Seconds(30), -62.5, 9}}));
        EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), learning->presence().value());
        EXPECT_EQ(preferences.engine().value().farThreshold, std::min(c.storedLock, -66.0));
        auto expected = std::vector<std::string>{verdictCall(LockVerdict::mistake), "effective"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(calls, expected);
    }
    EXPECT_TRUE(
        noted("# safety: settings adjusted because you said the lock at -62 dBm was a mistake: lock -60 to "
              "-66 dBm, watch -54 to -63 dBm, lock after 10 to 10 s"));
    EXPECT_EQ(learning->learnedChangeLockID(), std::nullopt);  // nothing moved at the second lock
}

TEST_F(LockAnswersTest, AMistakenIdleLockRaisesTheIdleDropToAtMostForty) {
    struct Case {
        double drop;
        double raised;
        std::vector<std::string> sent;
    };
    for (const auto& c : std::vector<Case>{
             {39, 40, {"effective", "ack 5", "outcome 05 01 00 05 02 01"}},
             {40, 40, {"ack 5"}},
         }) {
        SCOPED_TRACE(c.drop);
        IdleLockState idle;
        idle.drop = c.drop;
        storeValue("idleLockState", idle);
        storeLedger({lockOf(5, "idleAway", -70)});
        launch();
        calls.clear();
        learning->handleFeedback(5, LockVerdict::mistake);
        EXPECT_EQ(learning->idleLockState().value().drop, c.raised);
        EXPECT_EQ(storedValue<IdleLockState>("idleLockState")->drop, c.raised);
        auto expected = std::vector<std::string>{verdictCall(LockVerdict::mistake)};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(calls, expected);
    }
    EXPECT_TRUE(
        noted("# learning: the idle rule now needs a 40 dB fall, was 39 dB, because you said lock 5 was a "
              "mistake"));
    EXPECT_TRUE(noted("# outcome for lock 5: alreadyFarEnough"));
}

TEST_F(LockAnswersTest, AnswersThatLearnNothing) {
    struct Case {
        const char* reason;
        LockVerdict verdict;
        std::optional<double> smoothed;
        std::vector<std::string> calls;
    };
    const std::string good = verdictCall(LockVerdict::good);
    const std::string mistake = verdictCall(LockVerdict::mistake);
    for (const auto& c : std::vector<Case>{
             {"test", LockVerdict::mistake, -70, {"ack 3", "outcome 05 01 00 03 06 00"}},
             {"test", LockVerdict::good, -70, {"ack 3", "outcome 05 01 00 03 06 00"}},
             {"signalFar", LockVerdict::good, -70, {good, "ack 3"}},
             {"signalFar", LockVerdict::mistake, std::nullopt, {mistake, "ack 3"}},  // no reading
             {"connectionLost", LockVerdict::mistake, -70, {mistake, "ack 3"}},
             {"earlyWarning", LockVerdict::good, -70, {good, "ack 3"}},
         }) {
        SCOPED_TRACE(std::string(c.reason) + (c.verdict == LockVerdict::good ? " good" : " mistake"));
        storeLedger({lockOf(3, c.reason, c.smoothed, traceFalling(30))});
        launch();
        calls.clear();
        learning->handleFeedback(3, c.verdict);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(learning->presence().value(), PresenceProfile{});
        EXPECT_EQ(learning->fastDropState().value(), FastDropState{});
        EXPECT_EQ(learning->idleLockState().value(), IdleLockState{});
        EXPECT_EQ(preferences.engine().value(), Settings::macDefault());
        EXPECT_TRUE(store->data("sensitivityLearning"));  // saved whatever happened
        store->remove("sensitivityLearning");
    }
}

TEST_F(LockAnswersTest, ARepeatedAnswerIsAcknowledgedAgainButNeitherJournaledNorLearned) {
    storeLedger({lockOf(0x1234, "fastDrop", -75, traceFalling(25))});
    launch().handleFeedback(0x1234, LockVerdict::mistake);
    calls.clear();
    learning->handleFeedback(0x1234, LockVerdict::good);
    EXPECT_EQ(calls, (std::vector<std::string>{"ack 4660", "outcome 05 01 12 34 02 06"}));
    EXPECT_EQ(lastNote(), "# feedback again: right for lock 4660 (already recorded)");
    EXPECT_EQ(journal().size(), 1u);
    EXPECT_EQ(learning->fastDropState().value().rule.drop, 27);
    EXPECT_EQ(learning->ledger().locks[0].verdict, LockVerdict::mistake);
}

TEST_F(LockAnswersTest, AnAnswerOnAForgottenLockIsJournaledWithoutIt) {
    launch().handleFeedback(77, LockVerdict::mistake);
    EXPECT_EQ(calls, (std::vector<std::string>{"ack 77", "outcome 05 01 00 4d 07 00"}));
    EXPECT_EQ(lastNote(), "# feedback: mistake for lock 77, which Velmorand no longer remembers");
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0], FeedbackRecord(LockVerdict::mistake, 77, now(), std::nullopt));
    EXPECT_FALSE(world.files().read(LockLearning::ledgerFile));
}

TEST_F(LockAnswersTest, AHeadsUpAnswerMovesTheWarningAndCanBeTakenBack) {
    storeLedger({lockOf(21, "earlyWarning", -58.7)});
    launch().handleFeedback(21, LockVerdict::mistake);
    EXPECT_EQ(calls,
              (std::vector<std::string>{verdictCall(LockVerdict::mistake), "ack 21", "outcome 05 01 00 15 0a 00"}));
    EXPECT_EQ(learning->presence().value().warningMistakes.size(), 1u);
    EXPECT_TRUE(
        noted("# learning: the early warning now starts under -58 dBm, because you said you were still at your Mac"));

    EXPECT_TRUE(learning->undoWarningChange(21));
    EXPECT_TRUE(learning->presence().value().warningMistakes.empty());
    EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), learning->presence().value());
    EXPECT_EQ(lastNote(),
              "# learning: undone by the user; the early warning starts where it did before the answer on lock 21");
    EXPECT_FALSE(learning->undoWarningChange(21));
    EXPECT_EQ(lastNote(), "# learning: no early-warning answer to undo for lock 21");
}

TEST_F(LockAnswersTest, UndoingANudgeRestoresTheLevelsDropsItsMistakesAndPausesLearning) {
    storeLedger({lockOf(9, "signalFar", -62, traceFalling(10))});
    launch().handleFeedback(9, LockVerdict::mistake);
    ASSERT_TRUE(learning->hasUndoableChange());
    EXPECT_EQ(learning->learnedChangeAt(), now());
    EXPECT_EQ(learning->learnedChangeLockID(), 9);
    world.runFor(Seconds(60));
    calls.clear();

    learning->undoLearnedChange();
    EXPECT_EQ(preferences.engine().value(), Settings::macDefault());
    EXPECT_TRUE(learning->presence().value().mistakes.empty());
    EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), learning->presence().value());
    EXPECT_EQ(learning->learning().value().pausedUntil, now() + oneWeek);
    EXPECT_EQ(storedValue<SensitivityLearning>("sensitivityLearning"), learning->learning().value());
    EXPECT_EQ(calls, std::vector<std::string>{"effective"});  // not a change by hand
    EXPECT_EQ(lastNote(), "# learning: undone by the user; paused for a week");

    const auto notes = debugLog.lines.size();
    learning->undoLearnedChange();
    learning->undoLastNudge();
    EXPECT_EQ(debugLog.lines.size(), notes);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(learning->hasUndoableChange());
}

// Undo stores the levels from before the step as they were; only a lock level under -90, which an
// earlier version could store, comes back raised to -90 with the watch level above it. The levels
// in force keep the watch level 3 dB over the lock level either way.
TEST_F(LockAnswersTest, UndoingANudgeStoresTheLevelsAsTheyWereUnlessTheLockLevelIsUnderTheLowest) {
    struct Case {
        double storedLock, storedWatch;
        double undoneLock, undoneWatch;
        double inForceWatch;
    };
    for (const auto& c : std::vector<Case>{
             {-60, -59, -60, -59, -57},    // watch within 3 dB of the lock level: kept as stored
             {-90, -89, -90, -89, -87},    // at the lowest lock level, not under it
             {-103, -100, -90, -87, -87},  // under it: raised, the watch level with it
             {-95, -60, -90, -60, -60},    // under it, the watch level already high enough
         }) {
        SCOPED_TRACE(c.storedLock);
        preferences.onManualEngineChange = nullptr;
        setStoredLevels(c.storedLock, c.storedWatch);
        store->remove("presenceProfile");
        store->remove("sensitivityLearning");
        (void)world.files().remove(LockLearning::feedbackFile);
        storeLedger({lockOf(9, "signalFar", -62, traceFalling(10))});
        launch().handleFeedback(9, LockVerdict::mistake);
        ASSERT_TRUE(learning->undoableNudge());

        learning->undoLastNudge();
        EXPECT_EQ(preferences.engine().value().farThreshold, c.undoneLock);
        EXPECT_EQ(preferences.engine().value().nearThreshold, c.undoneWatch);
        EXPECT_EQ(storedValue<Settings>("engineSettings"), preferences.engine().value());
        EXPECT_EQ(learning->effectiveSettings().nearThreshold, c.inForceWatch);
        EXPECT_FALSE(learning->undoableNudge());
    }
}

TEST_F(LockAnswersTest, RuleChangesAreUndoneNewestKindFirstWithoutPausing) {
    storeLedger({lockOf(1, "fastDrop", -75, traceFalling(25)), lockOf(2, "idleAway", -70)});
    launch().handleFeedback(1, LockVerdict::mistake);
    learning->handleFeedback(2, LockVerdict::mistake);
    EXPECT_EQ(learning->learnedChangeLockID(), 1);
    EXPECT_EQ(learning->undoableIdleAdjustment()->lockID, 2);
    calls.clear();

    learning->undoLearnedChange();
    EXPECT_EQ(learning->fastDropState().value().rule.drop, 21);
    EXPECT_EQ(storedValue<FastDropState>("fastDropState")->rule.drop, 21);
    EXPECT_EQ(lastNote(), "# learning: undone by the user; the early lock needs the same walk away as before (lock 1)");
    learning->undoLearnedChange();
    EXPECT_EQ(learning->idleLockState().value().drop, IdleLockState::defaultDrop);
    EXPECT_EQ(storedValue<IdleLockState>("idleLockState")->drop, IdleLockState::defaultDrop);
    EXPECT_EQ(lastNote(), "# learning: undone by the user; the idle rule needs the same fall as before (lock 2)");
    EXPECT_EQ(calls, (std::vector<std::string>{"effective", "effective"}));
    EXPECT_EQ(learning->learning().value().pausedUntil, std::nullopt);
    EXPECT_FALSE(learning->hasUndoableChange());
}

TEST_F(LockAnswersTest, AChangeByHandEndsTheNudgeAndMayRestartThePresenceProfile) {
    storeValue("presenceProfile", unlockSamples(-60, 12));  // caps the lock level at -63
    storeLedger({lockOf(9, "signalFar", -62, traceFalling(10))});
    launch().handleFeedback(9, LockVerdict::mistake);
    ASSERT_TRUE(learning->undoableNudge());

    setStoredLevels(-70, -65);  // within the learned limits
    EXPECT_EQ(learning->undoableNudge(), std::nullopt);
    EXPECT_EQ(learning->learning().value().lastNudge, std::nullopt);
    EXPECT_EQ(learning->presence().value().ignoreBefore, std::nullopt);
    EXPECT_TRUE(diagnostics.lines.empty());

    calls.clear();
    setStoredLevels(-58, -54);
    EXPECT_EQ(learning->presence().value().ignoreBefore, now());
    EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), learning->presence().value());
    EXPECT_EQ(calls, (std::vector<std::string>{"manual", "effective"}));
    EXPECT_EQ(lastNote(), "# safety: the lock distance was set by hand, so earlier readings no longer limit it");
    const test::DiagnosticsLine byHand{"lock distance set by hand: earlier readings no longer limit it", {}};
    EXPECT_EQ(diagnostics.lines, std::vector<test::DiagnosticsLine>{byHand});
}

TEST_F(LockAnswersTest, KeepingAChangeMarksItsLock) {
    storeLedger({lockOf(4, "signalFar", -70)});
    launch().keepChange(4);
    EXPECT_EQ(storedLedger()->locks[0].changeKept, true);
    EXPECT_EQ(lastNote(), "# the change after lock 4 was kept by the user (nothing changed)");
    learning->keepChange(5);
    EXPECT_EQ(lastNote(), "# the user kept the change after lock 5, which Velmorand no longer remembers");
}

}  // namespace
