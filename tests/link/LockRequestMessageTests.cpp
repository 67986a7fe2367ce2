#include <gtest/gtest.h>

#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using VelmorandCore::test::hex;

TEST(LockRequestMessage, IsExactlyTwoBytes) {
    EXPECT_EQ(LockRequestMessage{}.encode(), hex("16 01"));
    EXPECT_TRUE(LockRequestMessage::decode(hex("16 01")));
    for (const auto* bad : {"16 01 00", "16 02", "16", "", "15 01"}) {
        EXPECT_FALSE(LockRequestMessage::decode(hex(bad))) << bad;
    }
    EXPECT_FALSE(LockRequestMessage::isSupported(8));
    EXPECT_TRUE(LockRequestMessage::isSupported(9));
}
