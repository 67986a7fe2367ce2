#include <gtest/gtest.h>

#include "VelmorandCore/engine/AdaptiveLockLine.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace VelmorandCore;

TEST(AdaptiveLockLine, FollowsTheUsualSignalWithinItsLimits) {
    struct Case {
        AdaptiveLockLine line;
        double usual, expected;
    };
    const Case cases[] = {
        {{-75, -55}, -55, -75}, {{-75, -55}, -45, -65},
        {{-75, -55}, -65, -85}, {{-60, -70}, -40, -60},  // followed -30, near -53, clamped to -60
        {{-75, -55}, -80, -90},                          // near -93 clamps to -90
        {{-70, -50}, -52, -72},                          // followed -72 lies under near -65
        {{-60, -55}, -60, -73},                          // near -73 lies under followed -65
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line.line(c.usual), c.expected) << c.line.anchorLock << " " << c.line.anchorUsual << " " << c.usual;
    }
}

TEST(AdaptiveLockLine, ChangedMeansMoreThanHalfADecibel) {
    EXPECT_FALSE(AdaptiveLockLine::changed(-75, -75.5));
    EXPECT_FALSE(AdaptiveLockLine::changed(-75.5, -75));
    EXPECT_TRUE(AdaptiveLockLine::changed(-75, -75.51));
    EXPECT_TRUE(AdaptiveLockLine::changed(-74.49, -75));
}

TEST(AdaptiveLockLine, StoredForm) {
    InMemoryKeyValueStore store;
    EXPECT_EQ(AdaptiveLockLine::load(store, "adaptiveLockLine"), std::nullopt);
    const AdaptiveLockLine line{-75.5, -55};
    line.save(store, "adaptiveLockLine");
    EXPECT_EQ(*json::parse(*store.data("adaptiveLockLine")), Json::parse(R"({"anchorLock":-75.5,"anchorUsual":-55})"));
    EXPECT_EQ(AdaptiveLockLine::load(store, "adaptiveLockLine"), line);
    store.setData("adaptiveLockLine", R"({"anchorLock":-75})");
    EXPECT_EQ(AdaptiveLockLine::load(store, "adaptiveLockLine"), std::nullopt);
}
