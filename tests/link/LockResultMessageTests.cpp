#include <gtest/gtest.h>

#include "VelmorandCore/link/LockResultMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using VelmorandCore::test::hex;

TEST(LockResultMessage, CarriesOneOfThreeCodes) {
    using Result = LockResultMessage::Result;
    for (const auto result : {Result::locked, Result::alreadyLocked, Result::couldNotLock}) {
        const LockResultMessage message{result};
        EXPECT_EQ(LockResultMessage::decode(message.encode()), message);
    }
    EXPECT_EQ(LockResultMessage{Result::couldNotLock}.encode(), hex("0D 01 03"));
    EXPECT_EQ(LockResultMessage::decode(hex("0D 01 02")), LockResultMessage{Result::alreadyLocked});
    for (const auto* bad : {"0D 01 00", "0D 01 04", "0D 02 01", "0D 01 01 00", "0D 01", "0C 01 01"}) {
        EXPECT_FALSE(LockResultMessage::decode(hex(bad))) << bad;
    }
    EXPECT_EQ(fromRaw<Result>(1), Result::locked);
    EXPECT_FALSE(fromRaw<Result>(0));
}
