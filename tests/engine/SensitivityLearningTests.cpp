#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/engine/SensitivityLearning.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

using Reason = SensitivityLearning::Nudge::Reason;
constexpr Seconds day = oneDay;
const Settings standard = Settings::standard();  // watch -65, lock -75

SensitivityLearning withAnswers(std::initializer_list<std::pair<double, LockVerdict>> answers) {
    SensitivityLearning learning;
    std::uint16_t id = 1;
    for (const auto& [offset, verdict] : answers) learning.record(id++, t0 + Seconds(offset), verdict);
    return learning;
}

}  // namespace

TEST(SensitivityLearning, RecordKeepsOneEntryPerAnswerAndTheNewestFifty) {
    SensitivityLearning learning;
    learning.record(7, t0, LockVerdict::mistake);
    learning.record(7, t0, LockVerdict::good);
    EXPECT_EQ(learning.entries.size(), 1u);
    learning.record(7, t0 + 1s, LockVerdict::good);
    EXPECT_EQ(learning.entries.size(), 2u);

    SensitivityLearning full;
    for (int i = 0; i < 51; ++i) full.record(static_cast<std::uint16_t>(i), t0 + Seconds(i), LockVerdict::good);
    ASSERT_EQ(full.entries.size(), 50u);
    EXPECT_EQ(full.entries.front().lockID, 1);

    full.record(99, Date{std::numeric_limits<double>::quiet_NaN()}, LockVerdict::good);
    EXPECT_EQ(full.entries.size(), 50u);
    EXPECT_EQ(full.entries.back().lockID, 50);
}

TEST(SensitivityLearning, NonFiniteDatesNeverEnterTheStoredState) {
    const Date nan{std::numeric_limits<double>::quiet_NaN()};
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const SensitivityLearning before = learning;
    EXPECT_FALSE(learning.evaluate(standard, nan));
    learning.noteNudge(standard, standard.withLockLevel(-80), nan, Reason::safety, std::nullopt);
    EXPECT_EQ(learning, before);

    const auto nudged = learning.evaluate(standard, t0 + 10s);
    EXPECT_FALSE(learning.undoNudge(*nudged, Date{-std::numeric_limits<double>::infinity()}));
    InMemoryKeyValueStore store;
    learning.save(store, "k");
    EXPECT_EQ(SensitivityLearning::load(store, "k"), learning);
}

// Such settings would stay in the nudge's before, and every later save would fail in silence.
TEST(SensitivityLearning, SettingsThatAreNotFiniteAreNeverNudged) {
    const auto field = [](double Settings::*member, double value) {
        Settings s = standard;
        s.*member = value;
        return s;
    };
    const Settings cases[] = {field(&Settings::nearThreshold, kNaN), field(&Settings::nearThreshold, kInf),
                              field(&Settings::farDelay, kInf), field(&Settings::unlockGrace, kInf)};
    for (const auto& settings : cases) {
        auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
        EXPECT_EQ(learning.evaluate(settings, t0 + 10s), std::nullopt);
        EXPECT_FALSE(learning.lastNudge);
        InMemoryKeyValueStore store;
        learning.save(store, "k");
        EXPECT_EQ(SensitivityLearning::load(store, "k"), learning);
    }
}

TEST(SensitivityLearning, TwoMistakesOutnumberingGoodAnswersLowerTheLockLevel) {
    auto learning = withAnswers({{10, LockVerdict::mistake}, {20, LockVerdict::mistake}, {30, LockVerdict::good}});
    const Date now = t0 + 100s;
    const auto nudged = learning.evaluate(standard, now);
    ASSERT_TRUE(nudged);
    EXPECT_EQ(*nudged, (Settings{-68, -78, 5, 10, 15, 0}));
    ASSERT_TRUE(learning.lastNudge);
    EXPECT_EQ(learning.lastNudge->reason, Reason::feedback);
    EXPECT_EQ(learning.lastNudge->before, standard);
    EXPECT_EQ(learning.lastNudgeAt, now);
    EXPECT_EQ(learning.baseline, now);
}

TEST(SensitivityLearning, NoNudgeWithoutAClearMajorityOfMistakes) {
    EXPECT_FALSE(
        withAnswers(
            {{10, LockVerdict::mistake}, {20, LockVerdict::mistake}, {30, LockVerdict::good}, {40, LockVerdict::good}})
            .evaluate(standard, t0 + 100s));
    EXPECT_FALSE(withAnswers({{10, LockVerdict::mistake}}).evaluate(standard, t0 + 100s));
}

TEST(SensitivityLearning, WindowEndsAreInclusive) {
    struct Case {
        Seconds secondOffset;  // of the second mistake; now = t0 + day
        bool nudges;
    };
    for (const auto& c : {Case{0s, true}, Case{day, true}, Case{day + 1s, false}}) {
        auto learning = withAnswers({{0, LockVerdict::mistake}, {c.secondOffset.count(), LockVerdict::mistake}});
        EXPECT_EQ(learning.evaluate(standard, t0 + day).has_value(), c.nudges) << c.secondOffset.count();
    }
}

TEST(SensitivityLearning, NudgesAreSpacedADayApartAndCountOnlyNewAnswers) {
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto first = learning.evaluate(standard, t0 + 10s);
    ASSERT_TRUE(first);
    learning.record(50, t0 + 20s, LockVerdict::mistake);
    learning.record(51, t0 + 30s, LockVerdict::mistake);
    EXPECT_FALSE(learning.evaluate(*first, t0 + 10s + day - 1s));
    const auto second = learning.evaluate(*first, t0 + 10s + day);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->farThreshold, -81);

    // Answers from before the first nudge do not count again.
    auto stale = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto nudged = stale.evaluate(standard, t0 + 10s);
    EXPECT_FALSE(stale.evaluate(*nudged, t0 + 10s + day));
}

TEST(SensitivityLearning, LockLevelLimits) {
    struct Case {
        Settings settings;
        std::optional<Settings> expected;
    };
    const Case cases[] = {
        {{-60, -88, 5, 10, 15, 0}, Settings{-62, -90, 5, 10, 15, 0}},
        {{-60, -90, 5, 10, 15, 0}, std::nullopt},
        {{-60, -92, 5, 10, 15, 0}, std::nullopt},
        {{-30, -75, 5, 10, 15, 0}, Settings{-40, -78, 5, 10, 15, 0}},
        {{-65, -75, -1, 10, 15, 0}, std::nullopt},
        {{-65, -75, 5, std::numeric_limits<double>::quiet_NaN(), 15, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
        EXPECT_EQ(learning.evaluate(c.settings, t0 + 10s), c.expected) << c.settings.farThreshold;
    }
}

TEST(SensitivityLearning, ChangedSettingsClearTheNudge) {
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto nudged = learning.evaluate(standard, t0 + 10s);
    learning.record(60, t0 + 20s, LockVerdict::mistake);
    learning.record(61, t0 + 30s, LockVerdict::mistake);
    Settings byHand = *nudged;
    byHand.farThreshold = -72;
    EXPECT_FALSE(learning.evaluate(byHand, t0 + 10s + 2 * day - 100s));
    EXPECT_FALSE(learning.lastNudge);
    EXPECT_EQ(learning.baseline, t0 + 10s + 2 * day - 100s);
    EXPECT_EQ(learning.lastNudgeAt, t0 + 10s);
}

TEST(SensitivityLearning, UndoRestoresAndPausesForAWeek) {
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto nudged = learning.evaluate(standard, t0 + 10s);
    ASSERT_TRUE(learning.activeNudge(*nudged, t0 + 20s));
    EXPECT_EQ(learning.undoNudge(*nudged, t0 + 20s), standard);
    EXPECT_EQ(learning.pausedUntil, t0 + 20s + SensitivityLearning::undoPause);
    EXPECT_FALSE(learning.lastNudge);

    const Date pauseEnd = t0 + 20s + SensitivityLearning::undoPause;
    for (int i = 0; i < 4; ++i)
        learning.record(static_cast<std::uint16_t>(100 + i), pauseEnd - 100s + Seconds(i), LockVerdict::mistake);
    EXPECT_FALSE(learning.evaluate(standard, pauseEnd - 1s));
    EXPECT_TRUE(learning.evaluate(standard, pauseEnd));

    auto old = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto aged = old.evaluate(standard, t0 + 10s);
    EXPECT_FALSE(old.undoNudge(*aged, t0 + 10s + day));
    EXPECT_FALSE(old.undoNudge(standard, t0 + 20s));  // settings no longer the nudge's
    EXPECT_TRUE(old.lastNudge);
}

TEST(SensitivityLearning, NotedNudgeBecomesTheOneToUndo) {
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::mistake}});
    const auto nudged = learning.evaluate(standard, t0 + 10s);
    const Settings safer = nudged->withLockLevel(-82);
    learning.noteNudge(*nudged, safer, t0 + 15s, Reason::safety, 42);
    const auto active = learning.activeNudge(safer, t0 + 16s);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->reason, Reason::safety);
    EXPECT_EQ(active->retractsLockID, 42);
    EXPECT_EQ(learning.lastNudgeAt, t0 + 10s);
    EXPECT_EQ(learning.baseline, t0 + 15s);
    EXPECT_EQ(learning.undoNudge(safer, t0 + 17s), *nudged);

    learning.forgetNudge(t0 + 18s);
    EXPECT_FALSE(learning.lastNudge);
    EXPECT_EQ(learning.baseline, t0 + 18s);
}

TEST(SensitivityLearning, StoredForm) {
    auto learning = withAnswers({{0, LockVerdict::mistake}, {1, LockVerdict::good}, {2, LockVerdict::mistake}});
    learning.evaluate(standard, t0 + 10s);
    learning.noteNudge(standard, standard.withLockLevel(-80), t0 + 11s, std::nullopt, std::nullopt);
    InMemoryKeyValueStore store;
    learning.save(store, "sensitivityLearning");
    EXPECT_EQ(SensitivityLearning::load(store, "sensitivityLearning"), learning);

    const auto parsed = json::parse(*store.data("sensitivityLearning"));
    EXPECT_EQ((*parsed)["entries"][0], Json::parse(R"({"lockID":1,"at":800000000,"verdict":1})"));
    EXPECT_FALSE((*parsed)["lastNudge"].contains("reason"));

    EXPECT_EQ(decodeJson<SensitivityLearning>(R"({"baseline":5})"), std::nullopt);
    store.setData("k", R"({"baseline":5})");
    EXPECT_EQ(SensitivityLearning::load(store, "k"), SensitivityLearning{});
    const auto withoutReason = decodeJson<SensitivityLearning>(
        R"({"entries":[],"lastNudge":{"at":1,"before":{"nearThreshold":-65,"farThreshold":-75,"armDelay":5,
        "farDelay":10,"reconnectWait":15,"unlockGrace":0},"after":{"nearThreshold":-68,"farThreshold":-78,
        "armDelay":5,"farDelay":10,"reconnectWait":15,"unlockGrace":0}}})");
    ASSERT_TRUE(withoutReason && withoutReason->lastNudge);
    EXPECT_EQ(withoutReason->lastNudge->reason, std::nullopt);
    auto unknownReason = *json::parse(*encodeJson(*withoutReason));
    unknownReason["lastNudge"]["reason"] = "Safety";
    EXPECT_FALSE(decodeJsonValue<SensitivityLearning>(unknownReason));
    EXPECT_FALSE(decodeJson<SensitivityLearning>(R"({"entries":[{"lockID":70000,"at":1,"verdict":1}]})"));
    EXPECT_FALSE(decodeJson<SensitivityLearning>(R"({"entries":[{"lockID":1,"at":1,"verdict":3}]})"));
}

TEST(SensitivityLearning, LoadingKeepsTheNewestFiftyEntries) {
    SensitivityLearning oversized;
    for (int i = 0; i < 120; ++i) {
        oversized.entries.push_back({static_cast<std::uint16_t>(i), t0 + Seconds(i), LockVerdict::good});
    }
    InMemoryKeyValueStore store;
    oversized.save(store, "sensitivityLearning");
    const auto loaded = SensitivityLearning::load(store, "sensitivityLearning");
    ASSERT_EQ(loaded.entries.size(), 50u);
    EXPECT_EQ(loaded.entries.front().lockID, 70);
    EXPECT_EQ(loaded.entries.back().lockID, 119);
}

TEST(Settings, WithLockLevelKeepsTheWatchDistanceBelowMinusForty) {
    EXPECT_EQ(standard.withLockLevel(-80), (Settings{-70, -80, 5, 10, 15, 0}));
    EXPECT_EQ((Settings{-45, -75, 5, 10, 15, 0}.withLockLevel(-70)), (Settings{-40, -70, 5, 10, 15, 0}));
    EXPECT_EQ(standard.withLockLevel(std::numeric_limits<double>::quiet_NaN()).nearThreshold, -40);
}
