#include <gtest/gtest.h>

#include "VelmorandCore/engine/SettingsHealth.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;
using SettingsHealth::Issue;

namespace {

const Date now = t0;

// Twelve unlock samples whose 10th percentile (index 1) is `ceiling`.
PresenceProfile profileWithCeiling(double ceiling) {
    PresenceProfile profile;
    profile.recordUnlock(now, ceiling - 1);
    for (int i = 0; i < 11; ++i) profile.recordUnlock(now, ceiling + i * 0.5);
    return profile;
}

Settings withLevels(double watch, double lock, double lockDelay = 10) { return {watch, lock, 5, lockDelay, 15, 1}; }

}  // namespace

TEST(SettingsHealth, CapsFollowTheLockLevelCeiling) {
    const auto profile = profileWithCeiling(-59.5);  // lock cap -63, watch cap -60
    ASSERT_EQ(profile.lockLevelCeiling(now), -59.5);

    EXPECT_EQ(SettingsHealth::issues(withLevels(-50, -60), profile, now),
              (std::vector<Issue>{Issue::lockLevelTooClose(-63), Issue::watchLevelTooHigh(-60)}));
    EXPECT_EQ(SettingsHealth::clamp(withLevels(-50, -60), profile, now), withLevels(-60, -63));

    // At the caps everything passes and nothing moves.
    EXPECT_TRUE(SettingsHealth::issues(withLevels(-60, -63), profile, now).empty());
    EXPECT_EQ(SettingsHealth::clamp(withLevels(-60, -63), profile, now), withLevels(-60, -63));

    EXPECT_EQ(SettingsHealth::issues(withLevels(-50, -70, 1.5), profile, now),
              (std::vector<Issue>{Issue::watchLevelTooHigh(-60), Issue::lockDelayTooShort()}));
}

TEST(SettingsHealth, WithoutACeilingOnlyTheWatchFloorAndLockDelayApply) {
    PresenceProfile eleven;
    for (int i = 0; i < 11; ++i) eleven.recordUnlock(now, -60 + i);
    struct Case {
        Settings given, clamped;
    };
    const Case cases[] = {
        {withLevels(-44, -45), withLevels(-42, -45)},          // floor lock + 3
        {withLevels(-35, -30), withLevels(-35, -30)},          // floor never above -40, and -35 is above it
        {withLevels(-50, -45), withLevels(-42, -45)},          // watch under the lock level is lifted
        {withLevels(-20, -75, 1.5), withLevels(-20, -75, 2)},  // no caps without a ceiling
        {withLevels(-60, -75, 2), withLevels(-60, -75, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsHealth::clamp(c.given, eleven, now), c.clamped) << c.given.nearThreshold;
    }
    EXPECT_EQ(SettingsHealth::issues(withLevels(-20, -50, 1.5), eleven, now),
              std::vector<Issue>{Issue::lockDelayTooShort()});
    EXPECT_TRUE(SettingsHealth::issues(withLevels(-20, -50, 2), eleven, now).empty());
}

// A lock level in force under -90 dBm would never be reached by a reading. The lock level is
// raised to -90 after the caps, and the watch floor then lifts the watch level to -87 even
// where its cap is lower; the issues still report the caps themselves.
TEST(SettingsHealth, TheLockLevelInForceNeverGoesUnderMinusNinety) {
    PresenceProfile farMistake;  // ceiling -101: lock cap -104, watch cap -101
    farMistake.recordMistake(now, 7, -101);
    for (int i = 0; i < 12; ++i) farMistake.unlockSamples.push_back({now, -85, std::nullopt});  // too weak to count
    ASSERT_EQ(farMistake.lockLevelCeiling(now), -101);
    PresenceProfile nearerMistake;  // ceiling -89: lock cap -92, watch cap -89
    nearerMistake.recordMistake(now, 8, -89);
    const PresenceProfile nothingLearned;

    struct Case {
        const char* name;
        const PresenceProfile& profile;
        Settings given, clamped;
    };
    const Case cases[] = {
        {"caps far under", farMistake, withLevels(-54, -60, 2), withLevels(-87, -90, 2)},
        {"caps far under, short delay", farMistake, withLevels(-54, -60, 1.5), withLevels(-87, -90, 2)},
        {"caps a little under", nearerMistake, withLevels(-54, -60), withLevels(-87, -90)},
        {"stored under, no ceiling", nothingLearned, withLevels(-100, -103), withLevels(-87, -90)},
        {"stored under, watch above the floor", nothingLearned, withLevels(-60, -95), withLevels(-60, -90)},
        {"at the floor", nothingLearned, withLevels(-87, -90), withLevels(-87, -90)},
        {"just above it", nothingLearned, withLevels(-70, -89.5), withLevels(-70, -89.5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsHealth::clamp(c.given, c.profile, now), c.clamped) << c.name;
    }
    EXPECT_EQ(SettingsHealth::issues(withLevels(-54, -60, 2), farMistake, now),
              (std::vector<Issue>{Issue::lockLevelTooClose(-104), Issue::watchLevelTooHigh(-101)}));
}
