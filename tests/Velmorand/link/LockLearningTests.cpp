#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

using LockLearningTest = test::LearningWorld;

TEST_F(LockLearningTest, UndecodableStoredStateLoadsAsDefaults) {
    for (const char* key :
         {"sensitivityLearning", "presenceProfile", "fastDropState", "idleLockState", "adaptiveLockLine"}) {
        store->setData(key, "{\"not\": \"the value\"}");
    }
    ASSERT_FALSE(world.files().replace(LockLearning::ledgerFile, "[1, 2"));
    launch();
    EXPECT_EQ(learning->learning().value(), SensitivityLearning{});
    EXPECT_EQ(learning->presence().value(), PresenceProfile{});
    EXPECT_EQ(learning->fastDropState().value(), FastDropState{});
    EXPECT_EQ(learning->idleLockState().value(), IdleLockState{});
    EXPECT_EQ(learning->adaptiveLine(), std::nullopt);
    EXPECT_TRUE(learning->ledger().locks.empty());
    EXPECT_EQ(learning->missedResult().value(), std::nullopt);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
}

TEST_F(LockLearningTest, StoredStateSurvivesALaunch) {
    IdleLockState idle;
    idle.drop = 30;
    storeValue("idleLockState", idle);
    storeValue("adaptiveLockLine", AdaptiveLockLine{.anchorLock = -70, .anchorUsual = -55});
    storeValue("presenceProfile", unlockSamples(-60, 3));
    storeLedger({lockOf(7, "signalFar", -71)});
    launch();
    EXPECT_EQ(learning->idleLockState().value(), idle);
    EXPECT_EQ(learning->adaptiveLine(), (AdaptiveLockLine{.anchorLock = -70, .anchorUsual = -55}));
    EXPECT_EQ(learning->presence().value().unlockSamples.size(), 3u);
    ASSERT_EQ(learning->ledger().locks.size(), 1u);
    EXPECT_EQ(learning->ledger().locks[0].id(), 7);
}

// Only a stored Boolean counts; anything else leaves the rule on, whatever the stored state says.
TEST_F(LockLearningTest, TheFastDropSwitchCountsOnlyAsAStoredBoolean) {
    struct Case {
        std::optional<std::string> stored;
        bool stateEnabled;
        bool enabled;
    };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, false, true},
             {"false", true, false},
             {"true", false, true},
             {"\"false\"", true, true},
             {"0", true, true},
         }) {
        SCOPED_TRACE(c.stored.value_or("missing"));
        FastDropState state;
        state.rule.isEnabled = c.stateEnabled;
        storeValue("fastDropState", state);
        if (c.stored)
            store->setData("fastDropEnabled", *c.stored);
        else
            store->remove("fastDropEnabled");
        launch();
        EXPECT_EQ(learning->fastDropState().value().rule.isEnabled, c.enabled);
    }
}

TEST_F(LockLearningTest, AJournalMovesAsideFromOneMillionBytes) {
    struct Case {
        std::size_t size;
        std::string journal;
        std::string rotated;
    };
    const std::string line = R"({"lockID":1})";
    for (const auto& c : std::vector<Case>{
             {999'999, std::string(999'999, 'a') + line + "\n", "older"},
             {1'000'000, line + "\n", std::string(1'000'000, 'a')},
         }) {
        SCOPED_TRACE(c.size);
        ASSERT_FALSE(world.files().replace("lock-feedback.jsonl", std::string(c.size, 'a')));
        ASSERT_FALSE(world.files().replace("lock-feedback.1.jsonl", "older"));
        launch().appendJSONLine(line, LockLearning::feedbackFile);
        EXPECT_EQ(fileText("lock-feedback.jsonl"), c.journal);
        EXPECT_EQ(fileText("lock-feedback.1.jsonl"), c.rotated);
    }
    // A missing journal is created; a failing folder loses the line and nothing else.
    launch().appendJSONLine(line, LockLearning::missedFile);
    EXPECT_EQ(fileText("missed-locks.jsonl"), line + "\n");
    world.failFiles(SystemError{5, "I/O error"});
    learning->appendJSONLine(line, LockLearning::missedFile);
    world.failFiles(std::nullopt);
    EXPECT_EQ(fileText("missed-locks.jsonl"), line + "\n");
}

TEST_F(LockLearningTest, NotesGoToTheDebugLogOnlyWhileItIsOn) {
    launch().writeNote("two\nlines\r\nhere");
    EXPECT_EQ(debugLog.lines, std::vector<std::string>{"# two lines here"});
    preferences.setDebugLogEnabled(false);
    learning->writeNote("unseen");
    EXPECT_EQ(debugLog.lines.size(), 1u);
}

TEST_F(LockLearningTest, LevelsInForceEqualToTheStoredOnesOnlyTellTheEngine) {
    launch().applyLevels("Velmorand started", std::nullopt);
    EXPECT_EQ(calls, std::vector<std::string>{"effective"});
    EXPECT_TRUE(debugLog.lines.empty());
    EXPECT_FALSE(store->data("sensitivityLearning"));
    EXPECT_EQ(preferences.engine().value(), Settings::macDefault());
}

// The unlock signal of -60 caps the lock level at -63 and the watch level at -60.
TEST_F(LockLearningTest, LevelsInForceAreStoredAsAnUndoableNudge) {
    storeValue("presenceProfile", unlockSamples(-60, 12));
    launch();
    Settings clamped = Settings::macDefault();
    clamped.farThreshold = -63;
    clamped.nearThreshold = -60;
    EXPECT_EQ(learning->effectiveSettings(), clamped);
    int told = 0;
    const auto subscription = learning->learning().observe([&](const SensitivityLearning&) { ++told; });

    learning->applyLevels("you said the lock at -62 dBm was a mistake", 0x1234);
    EXPECT_EQ(calls, std::vector<std::string>{"effective"});  // not a change by hand
    EXPECT_EQ(preferences.engine().value(), clamped);
    EXPECT_EQ(told, 1);
    const auto nudge = learning->learning().value().lastNudge;
    ASSERT_TRUE(nudge);
    EXPECT_EQ(*nudge, (SensitivityLearning::Nudge{now(), Settings::macDefault(), clamped,
                                                  SensitivityLearning::Nudge::Reason::safety, 0x1234}));
    EXPECT_EQ(learning->learning().value().baseline, now());
    EXPECT_EQ(storedValue<SensitivityLearning>("sensitivityLearning"), learning->learning().value());
    EXPECT_EQ(lastNote(),
              "# safety: settings adjusted because you said the lock at -62 dBm was a mistake: lock -60 to -63 dBm, "
              "watch -54 to -60 dBm, lock after 10 to 10 s");
    EXPECT_EQ(learning->undoableNudge(), nudge);
    EXPECT_EQ(learning->learnedChangeLockID(), 0x1234);
}

// A mistake at -101 dBm would put the lock level at -104, where no reading gets: it stops at
// -90, and the watch level 3 dB above it.
TEST_F(LockLearningTest, LearnedLevelsStopAtMinusNinety) {
    PresenceProfile profile;
    profile.recordMistake(now() - Seconds(30), 7, -101);
    storeValue("presenceProfile", profile);
    launch();
    Settings floored = Settings::macDefault();
    floored.farThreshold = -90;
    floored.nearThreshold = -87;
    EXPECT_EQ(learning->effectiveSettings(), floored);

    learning->applyLevels("you said the lock at -101 dBm was a mistake", 7);
    EXPECT_EQ(preferences.engine().value(), floored);
    EXPECT_EQ(lastNote(),
              "# safety: settings adjusted because you said the lock at -101 dBm was a mistake: lock -60 to -90 dBm, "
              "watch -54 to -87 dBm, lock after 10 to 10 s");
}

TEST_F(LockLearningTest, NoteNumbersAreCutTowardZero) {
    Settings stored = Settings::macDefault();
    stored.farThreshold = -0.4;
    stored.nearThreshold = 0.9;
    stored.farDelay = 1.5;  // the levels in force wait at least 2 s
    preferences.setEngine(stored);
    launch().applyLevels("you asked", std::nullopt);
    EXPECT_EQ(lastNote(),
              "# safety: settings adjusted because you asked: lock 0 to 0 dBm, watch 0 to 0 dBm, lock after 1 to 2 s");
}

TEST_F(LockLearningTest, TheAdaptiveLevelFollowsTheUsualSignalFromItsAnchor) {
    struct Case {
        double usual;
        double level;
    };
    for (const auto& c : std::vector<Case>{{-52, -67}, {-48, -63}, {-40, -60}, {-80, -90}}) {
        SCOPED_TRACE(c.usual);
        Settings stored = Settings::macDefault();
        stored.farThreshold = -70;
        preferences.setEngine(stored);
        storeValue("adaptiveLockLine", AdaptiveLockLine{.anchorLock = -70, .anchorUsual = -55});
        storeValue("presenceProfile", unlockSamples(c.usual, 12));
        EXPECT_EQ(launch().refreshAdaptiveLockLine(now()), c.level);
        EXPECT_EQ(storedValue<AdaptiveLockLine>("adaptiveLockLine"),
                  (AdaptiveLockLine{.anchorLock = -70, .anchorUsual = -55}));
    }
}

TEST_F(LockLearningTest, TheAnchorMovesOnlyWhenTheStoredLockLevelMovesMoreThanHalfADecibel) {
    struct Case {
        double lock;
        AdaptiveLockLine anchor;
        double level;
    };
    for (const auto& c : std::vector<Case>{
             {-70.5, {-70, -55}, -67},
             {-70.6, {-70.6, -52}, -70.6},  // right after anchoring: the stored level, under usual - 13
             {-60, {-60, -52}, -65},
         }) {
        SCOPED_TRACE(c.lock);
        Settings stored = Settings::macDefault();
        stored.farThreshold = c.lock;
        preferences.setEngine(stored);
        storeValue("adaptiveLockLine", AdaptiveLockLine{.anchorLock = -70, .anchorUsual = -55});
        storeValue("presenceProfile", unlockSamples(-52, 12));
        EXPECT_EQ(launch().refreshAdaptiveLockLine(now()), c.level);
        EXPECT_EQ(learning->adaptiveLine(), c.anchor);
        EXPECT_EQ(storedValue<AdaptiveLockLine>("adaptiveLockLine"), c.anchor);
    }
}

TEST_F(LockLearningTest, WithoutAUsualSignalThereIsNoAdaptiveLevelAndNoAnchor) {
    storeValue("presenceProfile", unlockSamples(-52, 11));
    EXPECT_EQ(launch().refreshAdaptiveLockLine(now()), std::nullopt);
    EXPECT_EQ(learning->adaptiveLine(), std::nullopt);
    EXPECT_FALSE(store->data("adaptiveLockLine"));
}

}  // namespace
