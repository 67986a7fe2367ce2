#include <gtest/gtest.h>

#include "VelmorandCore/link/SetupStateMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using VelmorandCore::test::hex;

TEST(SetupStateMessage, ProgressIsTheCaseIndex) {
    EXPECT_EQ(SetupStateMessage{SetupProgress::settingUp}.encode(), hex("13 01 00"));
    EXPECT_EQ(SetupStateMessage{SetupProgress::finished}.encode(), hex("13 01 01"));
    EXPECT_EQ(SetupStateMessage::decode(hex("13 01 01")), SetupStateMessage{SetupProgress::finished});
    EXPECT_EQ(SetupStateMessage::decode(hex("13 01 00 FF")), SetupStateMessage{SetupProgress::settingUp});
    for (const auto* bad : {"13 01 02", "13 02 00", "13 01", "14 01 00", ""}) {
        EXPECT_FALSE(SetupStateMessage::decode(hex(bad))) << bad;
    }
    EXPECT_FALSE(SetupStateMessage::isSupported(3));
    EXPECT_TRUE(SetupStateMessage::isSupported(4));
}
