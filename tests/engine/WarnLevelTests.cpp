#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/engine/WarnLevel.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

const Date now = t0;

// A profile whose usual signal is `usual` (twelve samples, the percentile at index 1).
PresenceProfile profileWithUsualSignal(std::optional<double> usual) {
    PresenceProfile profile;
    if (!usual) return profile;
    profile.recordUnlock(now, *usual - 1);
    for (int i = 0; i < 11; ++i) profile.recordUnlock(now, *usual);
    return profile;
}

}  // namespace

TEST(WarnLevel, SitsUnderTheUsualSignalWithinItsDistanceAboveTheLockLevel) {
    struct Case {
        std::optional<double> usual;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, -67},  // 8 above the lock level
        {-70, -71},
        {-76, -74},  // under the lock level: 1 above it
        {-50, -63},  // at most 12 above it
    };
    for (const auto& c : cases) {
        const auto profile = profileWithUsualSignal(c.usual);
        ASSERT_EQ(profile.warnLevelCeiling(now), c.usual);
        EXPECT_EQ(WarnLevel::level(-75, profile, now), c.expected) << c.usual.value_or(0);
    }
}
