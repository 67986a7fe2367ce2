/*
 * Checks the Linux Bluetooth helpers that need no bus: mapping BlueZ errors to app errors,
 * building and parsing the HCI read-RSSI packets, reading addresses from text, and turning a
 * device id into a uuid and back. Each test runs a table of inputs through one function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/linux/BlueZErrors.hpp"
#include "Platform/linux/BluetoothAddress.hpp"
#include "Platform/linux/HciRssiPackets.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using VelmorandCore::test::hex;

TEST(BlueZErrors, AttCodesWhereBlueZNamesOne) {
    struct Case {
        const char* name;
        const char* message;
        SystemError error;
    };
    // Non-ATT expectations are code 0 with BlueZ's name as domain; only domain and code are
    // compared with them, the text being checked against the message.
    const SystemError inProgress{0, "", "org.bluez.Error.InProgress"};
    // Failed maps when its message gives a code within a byte, 0xe0 as 224, but not 0x1ff;
    // NotPermitted and InvalidArguments map by message; names left unmapped, NoReply even with an
    // ATT message, keep code 0.
    const Case cases[] = {
        {"org.bluez.Error.Failed", "Operation failed with ATT error: 0xe0", attError(224)},
        {"org.bluez.Error.Failed", "Operation failed with ATT error: 0x05", attError(5)},
        {"org.bluez.Error.Failed", "Operation failed with ATT error: 0x1ff", {0, "", "org.bluez.Error.Failed"}},
        {"org.bluez.Error.Failed", "le-connection-abort-by-local", {0, "", "org.bluez.Error.Failed"}},
        {"org.bluez.Error.NotPermitted", "Read not permitted", attError(2)},
        {"org.bluez.Error.NotPermitted", "Write not permitted", attError(3)},
        {"org.bluez.Error.NotPermitted", "Not paired", attError(5)},
        {"org.bluez.Error.NotPermitted", "Something else", {0, "", "org.bluez.Error.NotPermitted"}},
        {"org.bluez.Error.NotAuthorized", "", attError(8)},
        {"org.bluez.Error.NotSupported", "", attError(6)},
        {"org.bluez.Error.InvalidArguments", "Invalid offset", attError(7)},
        {"org.bluez.Error.InvalidArguments", "Invalid Length", attError(13)},
        {"org.bluez.Error.InvalidArguments",
         "Invalid arguments in method call",
         {0, "", "org.bluez.Error.InvalidArguments"}},
        {"org.bluez.Error.InProgress", "In Progress", inProgress},
        {"org.freedesktop.DBus.Error.NoReply",
         "Operation failed with ATT error: 0x05",
         {0, "", "org.freedesktop.DBus.Error.NoReply"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.message);
        const auto error = bleErrorFromBlueZ(c.name, c.message);
        EXPECT_EQ(error.domain, c.error.domain);
        EXPECT_EQ(error.code, c.error.code);
        EXPECT_EQ(error.text, c.message);  // BlueZ's own words reach the log
    }
    EXPECT_FALSE(isAttError(inProgress));
}

TEST(HciRssiPackets, ReadRssiCommandAndItsCompletion) {
    const auto command = Hci::readRssiCommand(0x0040);
    // The value given to readRssiCommand comes back as the second field of a parsed reply.
    EXPECT_EQ(std::vector<std::uint8_t>(command.begin(), command.end()), hex("01 05 14 02 40 00"));

    // These two replies differ only in their last byte, expected as -60 and 127, so that byte is
    // read as signed.
    EXPECT_EQ(Hci::parseReadRssiComplete(hex("04 0E 07 01 05 14 00 40 00 C4")), (Hci::ReadRssiReply{0, 0x0040, -60}));
    EXPECT_EQ(Hci::parseReadRssiComplete(hex("04 0E 07 01 05 14 00 40 00 7F")), (Hci::ReadRssiReply{0, 0x0040, 127}));
    EXPECT_EQ(Hci::parseReadRssiComplete(hex("04 0E 07 01 05 14 02 41 00 00")), (Hci::ReadRssiReply{2, 0x0041, 0}));
    EXPECT_EQ(Hci::parseReadRssiComplete(hex("04 0E 04 01 05 14 01")), (Hci::ReadRssiReply{1, std::nullopt, 0}));

    // Empty or cut-short input and strings differing from an accepted reply in one byte are all
    // refused.
    for (const char* other :
         {"", "04", "04 0E", "04 0F 04 00 01 05 14", "02 0E 07 01 05 14 00 40 00 C4", "04 0E 07 01 06 14 00 40 00 C4",
          "04 0E 08 01 05 14 00 40 00 C4", "04 0E 06 01 05 14 00 40 00", "04 0E 03 01 05 14"}) {
        EXPECT_EQ(Hci::parseReadRssiComplete(hex(other)), std::nullopt) << other;
    }
}

TEST(BluetoothAddress, ReadsOnlyTheSixGroupForm) {
    EXPECT_EQ(BluetoothAddress::fromText("a0:1B:c2:3D:e4:5F")->text(), "A0:1B:C2:3D:E4:5F");
    // Each refused form breaks the six colon-separated two-digit groups.
    for (const char* bad : {"", "A0:1B:C2:3D:E4", "A0:1B:C2:3D:E4:5F:", "A0-1B-C2-3D-E4-5F", "A0:1B:C2:3D:E4:5G",
                            "+0:1B:C2:3D:E4:5F", "A0:1B:C2:3D:E4: F"}) {
        EXPECT_FALSE(BluetoothAddress::fromText(bad)) << bad;
    }
}

TEST(BlueZDeviceId, RoundTripsAndRefusesForeignIds) {
    const BlueZDeviceId id{*BluetoothAddress::fromText("00:11:22:33:44:55"),
                           *BluetoothAddress::fromText("AA:BB:CC:DD:EE:FF")};
    // The first address, the second, then a fixed four-byte tail; another tail is refused.
    EXPECT_EQ(id.uuid().text(), "00112233-4455-AABB-CCDD-EEFF426C5A31");
    EXPECT_EQ(BlueZDeviceId::fromUuid(id.uuid()), id);
    EXPECT_FALSE(BlueZDeviceId::fromUuid(*VelmorandCore::Uuid::fromText("00112233-4455-AABB-CCDD-EEFF00000000")));
}
