/*
 * Tests the Linux reader of a link's signal strength against a scripted HCI kernel on Qt's main
 * loop. Each test sets the fixture's adapters, controller answers or call failures, calls `read`
 * through `readNow`, and compares the reading or error as text, then checks that every socket is
 * closed. The answer must come on a later turn of the loop, never inside `read`. Failures carry an
 * errno code and words a user can act on, and only the case of a kernel without Bluetooth is
 * logged. A final test runs against this computer's own kernel.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/HciRssiSource.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "common/TestSupport.hpp"
#include "platform/FakeHciKernel.hpp"
#include "platform/LogLines.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Uuid;
using VelmorandCore::test::hex;
using Packet = FakeHciKernel::Packet;

namespace {

const auto adapterAddress = FakeHciKernel::address("00:1A:7D:DA:71:13");
const auto phoneAddress = FakeHciKernel::address("4C:57:CA:12:34:56");
// The id the reads use by default, built from the fixture adapter's address and the phone's
// address.
const Uuid phoneID = BlueZDeviceId{adapterAddress, phoneAddress}.uuid();

const Packet minus60 = hex("04 0E 07 01 05 14 00 40 00 C4");

// A reading or an error as one short text: "-60", "hci 2", "errno 61".
std::string describe(const Result<int>& reading) {
    // A reading prints as its bare value, and an error prints as its domain and code; an error
    // with an empty domain carries an errno code.
    if (reading) return std::to_string(reading.value());
    const auto& error = reading.error();
    return (error.domain.empty() ? "errno" : error.domain) + " " + std::to_string(error.code);
}
std::string errnoText(int code) { return "errno " + std::to_string(code); }

// The reader on Qt's loop against a scripted kernel: one adapter with an LE link to the phone
// at handle 0x0040, whose controller answers -60.
class HciRssiSourceTest : public ::testing::Test {
protected:
    QtMainLoop loop;
    LogLines log;
    FakeHciKernel kernel;
    HciRssiSource source{loop, log, kernel};

    HciRssiSourceTest() {
        kernel.adapters = {{0, adapterAddress, {{0x0040, phoneAddress}}}};
        kernel.controller = [](const Packet&) { return std::vector<Packet>{minus60}; };
    }

    // One read, answered on a later turn of the loop.
    Result<int> readNow(const Uuid& id = phoneID) {
        std::optional<Result<int>> answer;
        source.read(id, [&](Result<int> reading) { answer = std::move(reading); });
        EXPECT_FALSE(answer) << "answered inside the call";
        EXPECT_TRUE(runQtUntil([&] { return answer.has_value(); }));
        return answer.value_or(SystemError{-1, "no answer"});
    }
};

TEST_F(HciRssiSourceTest, AsksTheAdapterOfTheIdForItsLeLinkToThePhone) {
    const auto otherAdapter = FakeHciKernel::address("00:1A:7D:DA:71:14");
    // Decoys: the phone on another adapter, a BR/EDR link to the phone and a link to another
    // device all sit beside the right link, so only the id's adapter and the LE link may be
    // chosen.
    kernel.adapters = {
        {0, otherAdapter, {{0x0011, phoneAddress}}},
        {1,
         adapterAddress,
         {{0x0012, phoneAddress, 0x01},  // the phone's BR/EDR link
          {0x0013, FakeHciKernel::address("4C:57:CA:12:34:57")},
          {0x0040, phoneAddress}}},
    };
    EXPECT_EQ(describe(readNow()), "-60");
    // Exactly one command is written: the single read for the chosen link.
    EXPECT_EQ(kernel.commands, (std::vector<Packet>{hex("01 05 14 02 40 00")}));
    // Only device 1, the adapter whose address is in the id, is bound.
    EXPECT_EQ(kernel.boundDevices, (std::vector<std::uint16_t>{1}));
    // The filter is checked field by field so that the socket sees only the answer to this
    // command.
    ASSERT_TRUE(kernel.filter);
    EXPECT_EQ(kernel.filter->typeMask, 1u << 4);  // events only
    EXPECT_EQ(kernel.filter->eventMask[0], 1u << 0x0E);
    EXPECT_EQ(kernel.filter->eventMask[1], 0u);
    EXPECT_EQ(kernel.filter->opcode, 0x1405);
    // The socket is closed once the answer is given.
    EXPECT_EQ(kernel.openSockets(), 0);
}

TEST_F(HciRssiSourceTest, TakesTheControllersAnswerAndPassesOverOtherPackets) {
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        std::string reading;
    };
    const Case cases[] = {
        {"a reading", {minus60}, "-60"},
        {"no reading to give", {hex("04 0E 07 01 05 14 00 40 00 7F")}, errnoText(ENODATA)},
        {"a refusal", {hex("04 0E 07 01 05 14 02 40 00 00")}, "hci 2"},
        {"a refusal without a handle", {hex("04 0E 04 01 05 14 01")}, "hci 1"},  // an unknown command
        {"another link's refusal first", {hex("04 0E 07 01 05 14 02 41 00 00"), minus60}, "-60"},
        {"others first",
         {hex("04 0E 04 01 03 0C 00"),                   // another command's completion
          hex("04 0E 07 01 05 14 00 41 00 B0"),          // another link's reading
          hex("04 13 05 01 40 00 01 00"), hex("04 0E"),  // another event, a cut one
          hex("04 0E 07 01 05 14 00 40 00 B5")},
         "-75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case swaps in its own packets; taking `c` by reference is fine because `readNow`
        // finishes within the iteration.
        kernel.controller = [&](const Packet&) { return c.packets; };
        const auto reading = readNow();
        EXPECT_EQ(describe(reading), c.reading);
        // An error in the "hci" domain must not be taken for a missing file, even though its code
        // is 2.
        EXPECT_FALSE(!reading.ok() && reading.error().isMissing()) << "a controller's 2 is no missing file";
    }
    EXPECT_EQ(kernel.openSockets(), 0);
}

TEST_F(HciRssiSourceTest, FailsClearlyWithoutAdapterLinkOrSocket) {
    struct Case {
        const char* name;
        Uuid id;
        std::map<FakeHciKernel::Call, int> failures;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {"no such adapter",
         BlueZDeviceId{FakeHciKernel::address("00:00:00:00:00:01"), phoneAddress}.uuid(),
         {},
         ENODEV,
         "no Bluetooth adapter has the address 00:00:00:00:00:01"},
        {"no LE link",
         BlueZDeviceId{adapterAddress, FakeHciKernel::address("4C:57:CA:12:34:57")}.uuid(),
         {},
         ENOTCONN,
         "no LE link to 4C:57:CA:12:34:57"},
        {"not a BlueZ id",
         *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40"),
         {},
         EINVAL,
         "not a Bluetooth device id of this computer: 6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40"},
        {"no sockets left",
         phoneID,
         {{FakeHciKernel::Call::open, EMFILE}},
         EMFILE,
         "the system has no room for another Bluetooth socket"},
    };
    // The second phone address gets a BR/EDR link on this adapter, so "no LE link" is met even
    // though some link to it exists.
    kernel.adapters[0].links.push_back({0x0041, FakeHciKernel::address("4C:57:CA:12:34:57"), 0x01});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Maps each kernel call to the errno it fails with; an empty map lets every call succeed.
        kernel.failures = c.failures;
        const auto reading = readNow(c.id);
        EXPECT_EQ(describe(reading), errnoText(c.code));
        EXPECT_FALSE(reading.ok() || reading.error().text.empty());
        if (!reading.ok()) {
            EXPECT_EQ(reading.error().text, c.text);
        }
    }
    // Every case fails before a command is written.
    EXPECT_TRUE(kernel.commands.empty());
    EXPECT_EQ(kernel.openSockets(), 0);
    // None of these failures is logged.
    EXPECT_TRUE(log.lines.empty());
}

// Each way the kernel can refuse, at each call, is named in words a user could act on, and
// only the phone scanner logs it.
TEST_F(HciRssiSourceTest, EachKernelErrorIsNamedAndNotLogged) {
    using Call = FakeHciKernel::Call;
    const std::string permission = "permission denied: the app may run in a sandbox without Bluetooth access";
    const std::string noAdapter = "no Bluetooth adapter has the address 00:1A:7D:DA:71:13";
    const std::string noRoom = "the system has no room for another Bluetooth socket";
    struct Case {
        Call call;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {Call::open, EPERM, permission},
        {Call::open, EACCES, permission},
        {Call::open, EPROTONOSUPPORT, "this computer's kernel has no Bluetooth support"},
        {Call::open, ENFILE, noRoom},
        {Call::deviceList, EACCES, permission},
        {Call::deviceList, ENOMEM, noRoom},
        {Call::connectionList, ENODEV, noAdapter},
        {Call::connectionList, EINVAL, "cannot read the signal (link list): Invalid argument"},
        {Call::bind, ENODEV, noAdapter},
        {Call::bind, EPERM, permission},
        {Call::setFilter, EPERM, permission},
        {Call::setFilter, EINVAL, "cannot read the signal (filter): Invalid argument"},
        {Call::write, ENETDOWN, "the Bluetooth adapter 00:1A:7D:DA:71:13 is switched off"},
        {Call::write, ENOTCONN, "no LE link to 4C:57:CA:12:34:56"},
        {Call::write, EIO, "cannot read the signal (write): Input/output error"},
        {Call::read, ENETDOWN, "the Bluetooth adapter 00:1A:7D:DA:71:13 is switched off"},
        {Call::read, ETIMEDOUT, "no answer to Read RSSI within a second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the one call of this case fails; the calls before it succeed, so the error is the
        // one that call produces.
        kernel.failures = {{c.call, c.code}};
        const auto reading = readNow();
        ASSERT_FALSE(reading);
        // Both the code and the text are compared, so a right code with the wrong words still
        // fails.
        EXPECT_EQ(reading.error(), (SystemError{c.code, c.text}));
    }
    EXPECT_EQ(kernel.openSockets(), 0);
    // Of all the cases, only EPROTONOSUPPORT leaves a log line.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"velmorand/bluetooth: this computer's kernel has no Bluetooth support"}));
}

TEST_F(HciRssiSourceTest, AControllerThatNeverAnswersTimesOut) {
    // The controller only ever answers another command, so the read can end only by timing out.
    kernel.controller = [](const Packet&) { return std::vector<Packet>{hex("04 0E 04 01 03 0C 00")}; };
    const auto reading = readNow();
    EXPECT_EQ(describe(reading), errnoText(ETIMEDOUT));
    EXPECT_EQ(reading.error().text, "no answer to Read RSSI within a second");
    EXPECT_EQ(kernel.openSockets(), 0);
}

TEST_F(HciRssiSourceTest, AKernelWithoutBluetoothIsLoggedOnce) {
    kernel.failures = {{FakeHciKernel::Call::open, EAFNOSUPPORT}};
    // Two reads against the same failing kernel: both fail in the same way, but the log line is
    // written once.
    for (int i = 0; i < 2; ++i) {
        const auto reading = readNow();
        ASSERT_FALSE(reading);
        EXPECT_EQ(reading.error().code, EAFNOSUPPORT);
        EXPECT_EQ(reading.error().text, "this computer's kernel has no Bluetooth support");
    }
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"velmorand/bluetooth: this computer's kernel has no Bluetooth support"}));
}

TEST_F(HciRssiSourceTest, ASourceThatGoesAwayDropsWhatItOwes) {
    // With no controller, the first read stays pending with its socket open.
    kernel.controller = nullptr;
    int answers = 0;
    {
        HciRssiSource doomed{loop, log, kernel};
        doomed.read(phoneID, [&](const Result<int>&) { ++answers; });  // waits for the controller
        // An empty id is no Bluetooth device id, so its error is posted at once rather than given
        // inside the call.
        doomed.read(Uuid{}, [&](const Result<int>&) { ++answers; });   // an error already posted
        EXPECT_EQ(kernel.openSockets(), 1);
    }
    // Destroying the source closes the pending read's socket.
    EXPECT_EQ(kernel.openSockets(), 0);
    // Gives any posted answer time to run; none may reach a callback of the destroyed source.
    runQtFor(std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 0);
}

// The one test on this computer's own kernel: a read answers, or tells that the kernel has no
// Bluetooth (as on build machines), or that no adapter has the made-up address.
TEST(HciRssiSourceOnThisKernel, AnswersOrSaysWhatIsMissing) {
    QtMainLoop loop;
    LogLines log;
    // No kernel is passed here, so this source works against the real one.
    HciRssiSource source{loop, log};
    std::optional<Result<int>> answer;
    source.read(BlueZDeviceId{adapterAddress, phoneAddress}.uuid(), [&](Result<int> reading) { answer = reading; });
    ASSERT_TRUE(runQtUntil([&] { return answer.has_value(); }));
    if (answer->ok()) return;
    const auto& error = answer->error();
    // EAFNOSUPPORT is the kernel without Bluetooth; any other failure must be ENODEV, since no
    // adapter has the test's address.
    if (error.code == EAFNOSUPPORT) {
        EXPECT_EQ(error.text, HciRssiSource::noBluetoothText);
        EXPECT_EQ(log.lines.size(), 1u);
    } else {
        EXPECT_EQ(error.code, ENODEV) << error.text;
    }
}

}  // namespace
