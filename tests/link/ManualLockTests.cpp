#include <gtest/gtest.h>

#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/ManualLockAvailability.hpp"
#include "VelmorandCore/link/ManualLockCopy.hpp"
#include "tests/link/Frames.hpp"

using namespace VelmorandCore;
using VelmorandCore::testing::hex;

TEST(LockRequestMessage, IsExactlyTwoBytes) {
    EXPECT_EQ(LockRequestMessage{}.encode(), hex("16 01"));
    EXPECT_TRUE(LockRequestMessage::decode(hex("16 01")));
    for (const auto* bad : {"16 01 00", "16 02", "16", "", "15 01"}) {
        EXPECT_FALSE(LockRequestMessage::decode(hex(bad))) << bad;
    }
    EXPECT_FALSE(LockRequestMessage::isSupported(8));
    EXPECT_TRUE(LockRequestMessage::isSupported(9));
}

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

TEST(ManualLockAvailability, ChecksBluetoothLinkAndVersionInOrder) {
    using A = ManualLockAvailability;
    struct Case {
        bool bluetoothOn;
        bool connected;
        std::optional<ProtocolHello> hello;
        A expected;
    };
    const Case cases[] = {
        {false, false, std::nullopt, A::bluetoothOff},
        {false, true, ProtocolHello{11, 0}, A::bluetoothOff},
        {true, false, ProtocolHello{11, 0}, A::notConnected},
        {true, true, std::nullopt, A::available},
        {true, true, ProtocolHello{8, 0}, A::needsNewerMac},
        {true, true, ProtocolHello{9, 0}, A::available},
        {true, true, ProtocolHello{9, 200}, A::available},  // its oldest peer plays no part
        {true, true, ProtocolHello::unknown(), A::needsNewerMac},
    };
    for (const auto& c : cases) EXPECT_EQ(manualLockAvailability(c.bluetoothOn, c.connected, c.hello), c.expected);
}

TEST(ManualLockAvailability, ReasonsExplainTheDisabledButton) {
    EXPECT_FALSE(reason(ManualLockAvailability::available));
    EXPECT_EQ(reason(ManualLockAvailability::bluetoothOff),
              "Bluetooth is off on your iPhone, so it can\u2019t reach your Mac.");
    EXPECT_EQ(reason(ManualLockAvailability::notConnected),
              "Your Mac isn\u2019t connected. It has to be nearby, awake and running Velmorand.");
    EXPECT_EQ(reason(ManualLockAvailability::needsNewerMac), "Update Velmorand on your Mac to lock it from here.");
}

TEST(ManualLockCopy, ButtonNamesTheComputer) {
    EXPECT_EQ(ManualLockCopy::buttonTitle("Studio"), "Lock Studio now");
    EXPECT_EQ(ManualLockCopy::buttonTitle("%@ %lld"), "Lock %@ %lld now");
    EXPECT_EQ(ManualLockCopy::locking(), "Locking\u2026");
    EXPECT_EQ(ManualLockCopy::couldNotLock(), "Couldn\u2019t lock");
}
