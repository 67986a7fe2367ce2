#include <gtest/gtest.h>

#include "VelmorandCore/link/MacLinkWatch.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

Date T(double seconds) { return t0 + Seconds(seconds); }

}  // namespace

TEST(MacLinkWatch, ConnectingForEightSecondsOfSeeking) {
    MacLinkWatch watch{T(0)};
    EXPECT_EQ(watch.display(true, T(100)), MacLinkDisplay::connected);
    EXPECT_EQ(watch.display(false, T(7.9)), MacLinkDisplay::connecting);
    EXPECT_EQ(watch.display(false, T(8)), MacLinkDisplay::notConnected);
    EXPECT_EQ(watch.connectingUntil(), T(8));
    watch.restart(T(50));
    EXPECT_EQ(watch.display(false, T(57.9)), MacLinkDisplay::connecting);
    EXPECT_EQ(watch.connectingUntil(), T(58));
}
