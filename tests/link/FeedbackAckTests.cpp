#include <gtest/gtest.h>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(FeedbackAck, IsTagAndLockOnly) {
    EXPECT_EQ((FeedbackAck{0x1234}).encode(), hex("03 12 34"));
    EXPECT_EQ(FeedbackAck::decode(hex("03 12 34")), (FeedbackAck{0x1234}));
    for (const auto* bad : {"03 12", "03 12 34 00", "02 12 34", ""}) EXPECT_FALSE(FeedbackAck::decode(hex(bad))) << bad;
}
