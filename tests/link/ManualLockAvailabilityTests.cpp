#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/ManualLockAvailability.hpp"

using namespace VelmorandCore;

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
