/*
 * Pins the heartbeat frame as one bare byte with three known values and a sixty-second interval;
 * decoding refuses unknown values and inputs of any length other than one byte.
 */
#include <gtest/gtest.h>

#include "VelmorandCore/link/Heartbeat.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(Heartbeat, IsOneBareByte) {
    EXPECT_EQ(heartbeatFrame(Heartbeat::alive), hex("01"));
    EXPECT_EQ(heartbeatFrame(Heartbeat::standingDown), hex("00"));
    EXPECT_EQ(heartbeatFrame(Heartbeat::macLocked), hex("02"));
    EXPECT_EQ(decodeHeartbeat(hex("00")), Heartbeat::standingDown);
    EXPECT_EQ(decodeHeartbeat(hex("01")), Heartbeat::alive);
    EXPECT_EQ(decodeHeartbeat(hex("02")), Heartbeat::macLocked);
    // Unknown byte values, a repeated byte and empty input all decode to nothing.
    for (const auto* bad : {"03", "FF", "01 01", ""}) EXPECT_FALSE(decodeHeartbeat(hex(bad))) << bad;
    EXPECT_EQ(heartbeatInterval, Seconds(60));
}
