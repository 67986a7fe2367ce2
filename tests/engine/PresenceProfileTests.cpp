#include <gtest/gtest.h>

#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

constexpr Seconds day = oneDay;
const Date now = t0;

// Twelve unlock samples one minute apart, the newest at `now`: -60, -59, ..., -49.
PresenceProfile twelveUnlocks() {
    PresenceProfile profile;
    for (int i = 0; i < 12; ++i) profile.recordUnlock(now - 60.0s * (11 - i), -60 + i);
    return profile;
}

}  // namespace

TEST(PresenceProfile, RecordingKeepsTheNewestUpToEachCap) {
    struct Case {
        const char* name;
        void (*record)(PresenceProfile&, Date, double);
        std::vector<PresenceProfile::Sample> PresenceProfile::*list;
        std::size_t cap;
    };
    const Case cases[] = {
        {"unlock", [](PresenceProfile& p, Date at, double s) { p.recordUnlock(at, s); },
         &PresenceProfile::unlockSamples, 600},
        {"mistake", [](PresenceProfile& p, Date at, double s) { p.recordMistake(at, 1, s); },
         &PresenceProfile::mistakes, 50},
        {"warning", [](PresenceProfile& p, Date at, double s) { p.recordWarningMistake(at, 1, s); },
         &PresenceProfile::warningMistakes, 20},
    };
    for (const auto& c : cases) {
        PresenceProfile profile;
        for (std::size_t i = 0; i <= c.cap; ++i) c.record(profile, now + Seconds(static_cast<double>(i)), -50);
        const auto& list = profile.*c.list;
        ASSERT_EQ(list.size(), c.cap) << c.name;
        EXPECT_EQ(list.front().at, now + 1s) << c.name;
        EXPECT_EQ(list.back().at, now + Seconds(static_cast<double>(c.cap))) << c.name;
    }
}

// A stored file is held to the caps too, however much it holds: each list keeps its newest.
// (bench/learned_levels_bench loads a file of 600,000 unlock samples.)
TEST(PresenceProfile, LoadingKeepsTheNewestUpToEachCap) {
    const auto samples = [](std::size_t count, std::optional<std::uint16_t> lockID) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(PresenceProfile::Sample{now + Seconds(static_cast<double>(i)), -50, lockID}.toJson());
        }
        return list;
    };
    const Json stored = {{"unlockSamples", samples(6'000, std::nullopt)},
                         {"mistakes", samples(51, 1)},
                         {"warningMistakes", samples(1'000, 2)}};
    InMemoryKeyValueStore store;
    store.setData("presenceProfile", stored.dump());
    const auto profile = PresenceProfile::load(store, "presenceProfile");

    const struct {
        const std::vector<PresenceProfile::Sample>& list;
        std::size_t stored;
        std::size_t cap;
    } lists[] = {{profile.unlockSamples, 6'000, 600}, {profile.mistakes, 51, 50}, {profile.warningMistakes, 1'000, 20}};
    for (const auto& l : lists) {
        ASSERT_EQ(l.list.size(), l.cap);
        EXPECT_EQ(l.list.front().at, now + Seconds(static_cast<double>(l.stored - l.cap)));
        EXPECT_EQ(l.list.back().at, now + Seconds(static_cast<double>(l.stored - 1)));
    }

    // Samples past the cap are still read: one bad one makes the profile unreadable as before.
    Json damaged = stored;
    damaged["unlockSamples"][0].erase("signal");
    store.setData("presenceProfile", damaged.dump());
    EXPECT_EQ(PresenceProfile::load(store, "presenceProfile"), PresenceProfile{});
}

TEST(PresenceProfile, UnlockSamplesBelowTheWeakestSignalAreNotRecorded) {
    PresenceProfile profile;
    profile.recordUnlock(now, -80);
    profile.recordUnlock(now, -80.1);
    profile.recordUnlock(now, kNaN);
    ASSERT_EQ(profile.unlockSamples.size(), 1u);
    EXPECT_EQ(profile.unlockSamples[0], (PresenceProfile::Sample{now, -80, std::nullopt}));
    // A mistake is recorded whatever its signal.
    profile.recordMistake(now, 4, -95);
    EXPECT_EQ(profile.mistakes, (std::vector<PresenceProfile::Sample>{{now, -95, 4}}));
}

TEST(PresenceProfile, NonFiniteSamplesNeverEnterAndSavingKeepsWorking) {
    PresenceProfile profile = twelveUnlocks();
    for (const double bad : {kNaN, kInf, -kInf}) {
        profile.recordUnlock(Date{bad}, -50);
        profile.recordUnlock(now, bad);
        profile.recordMistake(Date{bad}, 1, -70);
        profile.recordMistake(now, 1, bad);
        profile.recordWarningMistake(Date{bad}, 1, -70);
        profile.recordWarningMistake(now, 1, bad);
        profile.forgetBefore(Date{bad});
    }
    EXPECT_EQ(profile, twelveUnlocks());

    InMemoryKeyValueStore store;
    profile.recordMistake(now, 2, -70);
    profile.save(store, "presenceProfile");
    EXPECT_EQ(PresenceProfile::load(store, "presenceProfile"), profile);
}

TEST(PresenceProfile, LockLevelCeilingTakesThePercentileOrALowerMistake) {
    EXPECT_EQ(twelveUnlocks().lockLevelCeiling(now), -59);

    auto lowMistake = twelveUnlocks();
    lowMistake.recordMistake(now, 1, -62);
    EXPECT_EQ(lowMistake.lockLevelCeiling(now), -62);

    auto highMistake = twelveUnlocks();
    highMistake.recordMistake(now, 1, -58);
    EXPECT_EQ(highMistake.lockLevelCeiling(now), -59);

    auto eleven = twelveUnlocks();
    eleven.unlockSamples.erase(eleven.unlockSamples.begin());
    EXPECT_EQ(eleven.lockLevelCeiling(now), std::nullopt);
    EXPECT_EQ(eleven.warnLevelCeiling(now), std::nullopt);
    eleven.recordMistake(now, 1, -70);
    EXPECT_EQ(eleven.lockLevelCeiling(now), -70);
}

TEST(PresenceProfile, SamplesCountFor14DaysAndNotBeforeIgnoreBefore) {
    PresenceProfile profile;
    profile.recordMistake(now - PresenceProfile::window, 1, -70);
    EXPECT_EQ(profile.lockLevelCeiling(now), -70);
    EXPECT_EQ(profile.lockLevelCeiling(now + 1s), std::nullopt);

    auto unlocks = twelveUnlocks();
    EXPECT_EQ(unlocks.windowStart(now), now - PresenceProfile::window);
    // Only the first sample lies before the cut: eleven remain, too few for a percentile.
    unlocks.forgetBefore(now - 60.0s * 10);
    EXPECT_EQ(unlocks.windowStart(now), now - 600s);
    EXPECT_EQ(unlocks.lockLevelCeiling(now), std::nullopt);
    EXPECT_EQ(unlocks.warnLevelCeiling(now), std::nullopt);
    // Unlock samples below the weakest signal do not count even when stored.
    auto weak = twelveUnlocks();
    weak.unlockSamples[5].signal = -85;
    EXPECT_EQ(weak.lockLevelCeiling(now), std::nullopt);
}

TEST(PresenceProfile, UsualSignalLooksAtTheNewest120ByDate) {
    PresenceProfile profile;
    for (int i = 0; i < 120; ++i) profile.recordUnlock(now - 100s + Seconds(i), -50);
    // Twenty older and weaker samples, stored after the newer ones (a clock change).
    for (int i = 0; i < 20; ++i) profile.recordUnlock(now - 1000s + Seconds(i), -70);
    EXPECT_EQ(profile.warnLevelCeiling(now), -50);
    EXPECT_EQ(profile.lockLevelCeiling(now), -70);  // all 140 count: index 14

    // Equal dates keep their stored order: the first twenty stored are the oldest of them.
    PresenceProfile sameDate;
    for (int i = 0; i < 20; ++i) sameDate.recordUnlock(now, -70);
    for (int i = 0; i < 120; ++i) sameDate.recordUnlock(now, -50);
    sameDate.recordUnlock(now - 10s, -50);
    EXPECT_EQ(sameDate.warnLevelCeiling(now), -50);
}

TEST(PresenceProfile, UsualSignalTakesALowerWarningMistakeOfTheLastDay) {
    auto profile = twelveUnlocks();
    profile.recordWarningMistake(now - day - 1s, 3, -75);
    EXPECT_EQ(profile.warnLevelCeiling(now), -59);
    profile.recordWarningMistake(now - day, 4, -65);
    EXPECT_EQ(profile.warnLevelCeiling(now), -65);
    // Warning mistakes do not move the lock-level ceiling.
    EXPECT_EQ(profile.lockLevelCeiling(now), -59);

    PresenceProfile warningsOnly;
    warningsOnly.recordWarningMistake(now, 4, -65);
    EXPECT_EQ(warningsOnly.warnLevelCeiling(now), -65);
    warningsOnly.forgetBefore(now + 1s);
    EXPECT_EQ(warningsOnly.warnLevelCeiling(now + 2s), std::nullopt);
}

TEST(PresenceProfile, RemovingAndTakingBackMistakes) {
    PresenceProfile profile;
    profile.recordMistake(now, 1, -70);
    profile.recordMistake(now, std::nullopt, -71);
    profile.recordMistake(now, 2, -72);
    profile.recordMistake(now, 1, -73);
    profile.removeMistakes(1);
    EXPECT_EQ(profile.mistakes, (std::vector<PresenceProfile::Sample>{{now, -71, std::nullopt}, {now, -72, 2}}));

    profile.recordWarningMistake(now - day - 1s, 7, -60);
    profile.recordWarningMistake(now - 10s, 7, -61);
    profile.recordWarningMistake(now - 5s, 8, -62);
    EXPECT_FALSE(profile.takeBackWarningMistake(9, now));
    // The newest of lock 7 goes first, and it still counted.
    EXPECT_TRUE(profile.takeBackWarningMistake(7, now));
    EXPECT_EQ(profile.warningMistakes,
              (std::vector<PresenceProfile::Sample>{{now - day - 1s, -60, 7}, {now - 5s, -62, 8}}));
    EXPECT_FALSE(profile.takeBackWarningMistake(7, now));
    EXPECT_EQ(profile.warningMistakes.size(), 1u);
    // A recent one before ignoreBefore no longer counted either.
    profile.forgetBefore(now);
    EXPECT_FALSE(profile.takeBackWarningMistake(8, now));
    EXPECT_TRUE(profile.warningMistakes.empty());
}

TEST(PresenceProfile, ManualSettingsStartAfreshOnlyWhenTheLevelsAreLimited) {
    auto profile = twelveUnlocks();  // ceiling -59: lock cap -62, watch cap -59
    profile.forgetBefore(now - day);
    EXPECT_FALSE(profile.acceptManualSettings(Settings{-60, -70, 5, 1.5, 15, 0}, now));
    EXPECT_EQ(profile.ignoreBefore, now - day);

    EXPECT_TRUE(profile.acceptManualSettings(Settings{-55, -70, 5, 10, 15, 0}, now + 1s));
    EXPECT_EQ(profile.ignoreBefore, now + 1s);
    EXPECT_EQ(profile.lockLevelCeiling(now + 2s), std::nullopt);
    EXPECT_EQ(profile.unlockSamples.size(), 12u);  // kept, no longer counting

    auto tooClose = twelveUnlocks();
    EXPECT_TRUE(tooClose.acceptManualSettings(Settings{-50, -61, 5, 10, 15, 0}, now));
}

TEST(PresenceProfile, StoredForm) {
    auto profile = twelveUnlocks();
    profile.unlockSamples.resize(1);
    profile.recordMistake(Date{100.5}, 65535, -70.25);
    profile.recordWarningMistake(Date{200}, std::nullopt, -66);
    profile.forgetBefore(Date{50});
    const auto bytes = encodeJson(profile);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*json::parse(*bytes), Json::parse(R"({"unlockSamples":[{"at":799999340,"signal":-60}],
        "mistakes":[{"at":100.5,"signal":-70.25,"lockID":65535}],
        "warningMistakes":[{"at":200,"signal":-66}],"ignoreBefore":50})"));
    EXPECT_EQ(decodeJson<PresenceProfile>(*bytes), profile);
    EXPECT_EQ(*json::parse(*encodeJson(PresenceProfile{})),
              Json::parse(R"({"unlockSamples":[],"mistakes":[],"warningMistakes":[]})"));

    InMemoryKeyValueStore store;
    const auto loaded = [&](const char* text) {
        store.setData("presenceProfile", text);
        return PresenceProfile::load(store, "presenceProfile");
    };
    EXPECT_EQ(PresenceProfile::load(store, "presenceProfile"), PresenceProfile{});
    EXPECT_EQ(loaded(R"({"mistakes":[]})"), PresenceProfile{});
    EXPECT_EQ(loaded(R"({"unlockSamples":null,"mistakes":[{"at":1,"signal":-70}]})").mistakes.size(), 1u);
    // One bad sample makes the whole profile unreadable.
    for (const char* bad :
         {R"({"mistakes":[{"at":1,"signal":-70},{"at":2}]})", R"({"mistakes":[{"at":1,"signal":-70,"lockID":65536}]})",
          R"({"mistakes":[{"at":1,"signal":-70,"lockID":1.5}]})", R"({"mistakes":{}})",
          R"({"ignoreBefore":"2026-01-01T00:00:00Z"})", R"([])", "not json"}) {
        EXPECT_EQ(loaded(bad), PresenceProfile{}) << bad;
    }
}
