/*
 * Drives BlueZCentral against a fake BlueZ service on a private D-Bus bus and checks what reaches
 * the app. Each test sets the fake up through FakeBlueZ or raw mock calls and builds a central on
 * the fixture's connection. It then spins the Qt loop until the RecordingBleDelegate's text lines,
 * the log or the fake's call counts show the expected result. The central's timers run through
 * QuickTimers at a fiftieth of their length, so retry waits of seconds take tens of milliseconds.
 * PairedScanner puts the app's PhoneScanner on top of the central to check the diagnostics it
 * records.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/EventSource.hpp"
#include "Platform/linux/BlueZCentral.hpp"
#include "Platform/linux/BlueZPeripheral.hpp"
#include "Platform/linux/BlueZTimeouts.hpp"
#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "VelmorandCore/link/MacOutbox.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeBlueZ.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"
#include "platform/QuickTimers.hpp"
#include "platform/RecordingBleDelegate.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;

namespace {

// The phone the tests pair and connect; otherAddress serves as a second device named Old and, in
// the id test, as the address the phone's Address changes to.
const BluetoothAddress phoneAddress{{0xC4, 0x11, 0x22, 0x33, 0x44, 0x55}};
const BluetoothAddress otherAddress{{0xD0, 0x01, 0x02, 0x03, 0x04, 0x05}};
// The two characteristics the tests use; the connect helper discovers exactly these, which is why
// it waits for a "characteristics 2" line.
const BleCharacteristic presence{serviceUUID(), presenceUUID()};
const BleCharacteristic writeChannel{serviceUUID(), writeUUID()};

// Keeps only the text of each info line, in order, so tests can compare the whole log or count one
// exact line, for example to check that a message appears once and not on every retry.
class RecordingLog final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view text) override { lines.emplace_back(text); }
    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    std::vector<std::string> lines;
};

// Addresses that differ only in the last byte, so a loop can add a fresh phone for each case
// without clashing with one added before.
BluetoothAddress addressNumber(std::uint8_t n) { return {{0xC0, 0x00, 0x00, 0x00, 0x00, n}}; }

// The app's phone scanner on a central, paired with the phone and with the other ports quiet:
// its diagnostics are what the user's log would show.
struct PairedScanner {
    // System events that fire only if something posts to source, which nothing here does, so the
    // scanner sees no sleep or wake; holdSleep hands back an empty hold.
    struct NoEvents final : SystemEvents {
        Subscription subscribe(std::function<void(SystemEvent)> handler) override {
            return source.subscribe(std::move(handler));
        }
        SleepHold holdSleep() override { return {}; }
        EventSource<SystemEvent> source;
    };
    // Fails every RSSI read with ENOTCONN; the answer is posted to the loop, so it arrives after
    // read returns and not inside the caller.
    struct NoRssi final : RssiSource {
        explicit NoRssi(MainLoop& loop) : loop(loop) {}
        void read(const Uuid&, Answer answer) override {
            loop.post([answer = std::move(answer)] { answer(SystemError{ENOTCONN, "no link"}); });
        }
        MainLoop& loop;
    };

    // Members are built in declaration order, so defaults, events, rssi, clock and diagnostics
    // exist before scanner takes references to them; moving scanner above them would hand it
    // unbuilt objects. The central and loop belong to the caller and must outlive this object.
    PairedScanner(BleCentral& central, MainLoop& loop, SystemLog& log, const BluetoothAddress& phone)
        : defaults(pairedWith(phone)),
          rssi(loop),
          scanner({clock, loop, events, defaults, central, rssi, log, diagnostics, {}}) {}

    // Stores the phone's device id under "pairedPeripheralID", so the scanner starts with that
    // phone as its paired one; the tests below see it connect without calling scan themselves.
    static InMemoryKeyValueStore pairedWith(const BluetoothAddress& phone) {
        InMemoryKeyValueStore defaults;
        setText(defaults, "pairedPeripheralID", FakeBlueZ::idOf(phone).uuid().text());
        return defaults;
    }

    InMemoryKeyValueStore defaults;
    NoEvents events;
    NoRssi rssi;
    LinuxClock clock;
    RecordingDiagnostics diagnostics;
    PhoneScanner scanner;
};

// Members are destroyed in reverse order: delegate, then central, then the connection, the timers,
// the fake and last the bus, so the central never outlives the connection it calls on. central and
// delegate stay empty until start or a test fills them.
class BlueZCentralTest : public ::testing::Test {
protected:
    PrivateBus bus;
    FakeBlueZ bluez{bus};
    QtMainLoop qtLoop;
    static constexpr double timerScale = 0.02;  // BlueZCentral's seconds pass in tens of milliseconds
    // The central gets this scaled loop; PairedScanner is given qtLoop itself, so only the
    // central's waits are shortened.
    QuickTimers loop{qtLoop, timerScale};
    RecordingLog log;
    QDBusConnection connection = bus.connect();
    std::unique_ptr<BlueZCentral> central;
    std::unique_ptr<RecordingBleDelegate> delegate;

    // When the fake reports why it cannot run, the test is skipped with that reason instead of
    // failing.
    void SetUp() override {
        if (const auto& reason = bluez.unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    }

    // Counts rather than tests presence, so a test can wait for a line logged once already to come
    // again, such as the second "state 5" after power returns; false means runQtUntil gave up.
    bool seen(const std::string& line, std::size_t times = 1) {
        return runQtUntil([&] { return delegate->count(line) >= times; });
    }
    // Replaces any earlier central and delegate, starts the central and waits for its first state
    // line: "state 5" with a powered adapter, "state 2" or "state 3" where BlueZ is broken. A
    // failed ASSERT here returns only from start, so the calling test goes on.
    void start(const std::string& state = "state 5", const BlueZTimeouts& timeouts = BlueZTimeouts::standard()) {
        central = std::make_unique<BlueZCentral>(connection, loop, log, timeouts);
        delegate = std::make_unique<RecordingBleDelegate>(*central);
        central->start(*delegate);
        ASSERT_TRUE(seen(state)) << state;
    }
    // The device once BlueZ's signal of it has arrived.
    BlePeripheralHandle retrieve(const BluetoothAddress& address) {
        // central->retrieve gives nullptr until the central has learnt of the device, from the
        // loaded objects or from its InterfacesAdded signal, so it is asked again on each loop
        // turn. EXPECT, not ASSERT, because gtest's fatal assertions need a void function.
        BlePeripheralHandle phone;
        runQtUntil([&] { return (phone = central->retrieve(FakeBlueZ::idOf(address).uuid())) != nullptr; });
        EXPECT_TRUE(phone);
        return phone;
    }
    // Remembers how many "connected" lines there were, so reconnecting a phone seen before still
    // waits for a new one. The same number is the baseline for "characteristics 2", which holds
    // only if every earlier connection also ran discovery through this helper.
    BlePeripheralHandle connect(const BluetoothAddress& address) {
        auto phone = retrieve(address);
        if (!phone) return nullptr;
        const auto connections = delegate->countStarting("connected");
        central->connect(phone);
        EXPECT_TRUE(runQtUntil([&] { return delegate->countStarting("connected") > connections; }));
        phone->discoverServices({serviceUUID()});
        phone->discoverCharacteristics({serviceUUID()}, {presenceUUID(), writeUUID()});
        EXPECT_TRUE(runQtUntil([&] { return delegate->countStarting("characteristics 2") > connections; }));
        return phone;
    }
};

TEST_F(BlueZCentralTest, WriteErrorsReachTheAppAsAttCodesWhereBlueZNamesOne) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    start();
    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    struct Case {
        QString name;
        QString message;
        std::string answer;
    };
    // An empty name lets the fake answer normally. An error that names an ATT code reaches the app
    // as that code, 0xe0 as "att 224" and "Not paired" as "att 5"; one that names none keeps
    // BlueZ's error name with code 0.
    const Case cases[] = {
        {"", "", "ok"},
        {"org.bluez.Error.Failed", "Operation failed with ATT error: 0xe0", "att 224"},
        {"org.bluez.Error.NotPermitted", "Not paired", "att 5"},
        {"org.bluez.Error.InProgress", "In Progress", "org.bluez.Error.InProgress 0"},  // not the phone's answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        bluez.failWrites(device, c.name, c.message);
        // Each write gets its own id, echoed in the "wrote" line, so a line from an earlier case
        // cannot satisfy this one.
        const auto id = phone->write(writeChannel, {0x01});
        EXPECT_TRUE(seen("wrote " + std::to_string(id.value) + " " + c.answer));
    }
    // Four entries, one per case, each a write request and none a write command, the successful
    // one included.
    EXPECT_EQ(bluez.writeTypes(device), (std::vector<std::string>(4, "request")));
}

// The standard time-outs with the writes' cut short; it notes the one each call would carry.
class ShortWrites final : public BlueZTimeouts {
public:
    // Records the standard time-out under "interface.member" before swapping WriteValue's for 200
    // ms; a method called twice overwrites its entry with the same value. carried is mutable
    // because timeoutMs is const.
    int timeoutMs(const QDBusMessage& call) const override {
        const auto standard = BlueZTimeouts::standard().timeoutMs(call);
        carried[(call.interface() + "." + call.member()).toStdString()] = standard;
        return call.member() == QLatin1String("WriteValue") ? 200 : standard;
    }
    mutable std::map<std::string, int> carried;
};

TEST_F(BlueZCentralTest, EachCallCarriesItsOwnTimeOutAndAWriteNeverAnsweredFailsAtIt) {
    const auto device = bluez.addPhone(phoneAddress, -60, false);
    bluez.setPairing(device, "automatic");
    ShortWrites timeouts;
    start("state 5", timeouts);
    // Every kind of D-Bus call the central makes is issued here: the scan's filter, start and
    // stop, Connect, Pair and the Trusted property for the read of an unpaired phone, ReadValue,
    // StartNotify, WriteValue and Disconnect. Comparing the whole map below also shows no other
    // call was made.
    central->scan({serviceUUID()});
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StartDiscovery") == 1; }));
    central->stopScan();
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StopDiscovery") == 1; }));
    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    phone->read(presence);  // bonds first
    phone->setNotify(presence, true);
    ASSERT_TRUE(seen("value 01 0B 00"));

    // The fake now takes writes without answering, so the write fails at the 200 ms with D-Bus's
    // NoReply; one write received and the link still up show the time-out failed only that write.
    bluez.answerWrites(device, false);
    const auto id = phone->write(writeChannel, {0x01});
    ASSERT_TRUE(seen("wrote " + std::to_string(id.value) + " org.freedesktop.DBus.Error.NoReply 0"));
    EXPECT_EQ(bluez.received(device).size(), 1u);
    EXPECT_TRUE(phone->isConnected());
    central->cancelConnection(phone);
    ASSERT_TRUE(seen("disconnected Phone"));

    const std::map<std::string, int> expected{
        {"org.bluez.Adapter1.SetDiscoveryFilter", 5'000},
        {"org.bluez.Adapter1.StartDiscovery", 5'000},
        {"org.bluez.Adapter1.StopDiscovery", 5'000},
        {"org.bluez.Device1.Connect", 25'000},
        {"org.bluez.Device1.Pair", 120'000},
        {"org.freedesktop.DBus.Properties.Set", 5'000},  // Trusted
        {"org.bluez.GattCharacteristic1.ReadValue", 25'000},
        {"org.bluez.GattCharacteristic1.StartNotify", 25'000},
        {"org.bluez.GattCharacteristic1.WriteValue", 40'000},
        {"org.bluez.Device1.Disconnect", 25'000},
    };
    // carried holds the standard values, so the 200 ms given to the write does not appear here.
    EXPECT_EQ(timeouts.carried, expected);
    // The outbox gives up on a write first, so its own wait decides, not D-Bus's.
    EXPECT_GT(std::chrono::milliseconds(timeouts.carried["org.bluez.GattCharacteristic1.WriteValue"]),
              MacOutbox::replyWait);
}

TEST_F(BlueZCentralTest, TheAdapterDecidesTheState) {
    start("state 5");
    // Powering off and on moves the state between 4 and 5; seen with 2 and then 3 waits for each
    // new "state 5" rather than the first.
    bluez.setPowered(false);
    ASSERT_TRUE(seen("state 4"));
    bluez.setPowered(true);
    ASSERT_TRUE(seen("state 5", 2));
    EXPECT_FALSE(central->serviceMissing());
    // With the adapter gone the state is 2 and the reason is logged once, while serviceMissing
    // stays false because BlueZ is still on the bus.
    bluez.removeAdapter();
    ASSERT_TRUE(seen("state 2"));
    EXPECT_EQ(log.count("no Bluetooth: this computer has no Bluetooth adapter"), 1u);
    EXPECT_FALSE(central->serviceMissing()) << "BlueZ runs; the computer has no adapter";
    // The fake's own AddAdapter brings an adapter back, and the central reports 5 again without
    // being restarted.
    bus.call(bluez::service, "/", "org.bluez.Mock", "AddAdapter", {QStringLiteral("hci0"), QStringLiteral("Desk")});
    ASSERT_TRUE(seen("state 5", 3));
}

TEST_F(BlueZCentralTest, WithoutBlueZOnTheBusTheCentralIsUnsupportedAndSaysSoOnce) {
    start("state 5");
    // Stopping the fake takes org.bluez off the bus: state 2, serviceMissing, one log line, and
    // devices no longer retrievable.
    bluez.stop();
    ASSERT_TRUE(seen("state 2"));
    EXPECT_TRUE(central->serviceMissing());
    EXPECT_EQ(log.count("no Bluetooth: BlueZ (org.bluez) is not on the system bus"), 1u);
    EXPECT_EQ(central->retrieve(FakeBlueZ::idOf(phoneAddress).uuid()), nullptr);

    RecordingLog itsLog;
    // A second central on its own connection, started after BlueZ left, with default time-outs and
    // its own log: its only state line is 2 and its log holds the one reason, the same as for
    // losing BlueZ.
    BlueZCentral another(bus.connect(), loop, itsLog);  // started without BlueZ
    RecordingBleDelegate its(another);
    another.start(its);
    ASSERT_TRUE(runQtUntil([&] { return its.count("state 2") == 1; }));
    EXPECT_EQ(its.lines, (std::vector<std::string>{"state 2"}));
    EXPECT_TRUE(another.serviceMissing());
    EXPECT_EQ(itsLog.lines, (std::vector<std::string>{"no Bluetooth: BlueZ (org.bluez) is not on the system bus"}));
}

TEST_F(BlueZCentralTest, ABusThatKeepsUsOutIsUnauthorized) {
    // The mock's GetManagedObjects now raises AccessDenied, and start waits for "state 3" instead
    // of 5.
    bus.call(
        bluez::service, "/", "org.freedesktop.DBus.Mock", "AddMethod",
        {dbus::objectManagerInterface, QStringLiteral("GetManagedObjects"), QString(), QStringLiteral("a{oa{sa{sv}}}"),
         QStringLiteral("raise dbus.exceptions.DBusException('denied', "
                        "name='org.freedesktop.DBus.Error.AccessDenied')")});
    start("state 3");
}

TEST_F(BlueZCentralTest, ObjectsOfAnotherShapeAreALoadFailure) {
    // GetManagedObjects answers a{sv} instead of a{oa{sa{sv}}}: state 2 and a single log line
    // naming the signature received.
    bus.call(bluez::service, "/", "org.freedesktop.DBus.Mock", "AddMethod",
             {dbus::objectManagerInterface, QStringLiteral("GetManagedObjects"), QString(), QStringLiteral("a{sv}"),
              QStringLiteral("ret = {'/org/bluez/hci0': dbus.String('x')}")});
    start("state 2");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"no Bluetooth: cannot read BlueZ's objects: "
                                                   "GetManagedObjects answered a{sv}"}));
}

TEST_F(BlueZCentralTest, ADeviceAddedWhileTheObjectsLoadIsKnownOnceLoaded) {
    // QtDBus may hand over the load's answer after a signal BlueZ sent later. Here the answer
    // is taken before the device is added and sent after its signal: the same to the central.
    bus.call(
        bluez::service, "/", "org.freedesktop.DBus.Mock", "AddMethod",
        {dbus::objectManagerInterface, QStringLiteral("GetManagedObjects"), QString(), QStringLiteral("a{oa{sa{sv}}}"),
         QStringLiteral("ret = {dbus.ObjectPath(k): dict(objects[k].props) for k in objects if k != '/'}\n"
                        "device = {'org.bluez.Device1': {'Address': dbus.String('%1'),\n"
                        "    'Adapter': dbus.ObjectPath('%2'), 'Name': dbus.String('Phone')}}\n"
                        "self.AddObject('%2/dev_C4', 'org.bluez.Device1', device['org.bluez.Device1'], [])\n"
                        "self.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sa{sv}}',\n"
                        "    [dbus.ObjectPath('%2/dev_C4'), device])")
             .arg(QString::fromStdString(phoneAddress.text()), FakeBlueZ::adapter)});
    start();
    // Passes only if the device from the early signal is kept once the reply without it is
    // applied.
    EXPECT_TRUE(retrieve(phoneAddress));
}

TEST_F(BlueZCentralTest, ThePhoneLinkShowsBluetoothOffAndReconnectsThePairedPhoneWhenItIsBack) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    // The test neither calls start nor makes a delegate; the scanner, handed the central, reaches
    // connected by itself.
    central = std::make_unique<BlueZCentral>(connection, loop, log);
    PairedScanner app(*central, qtLoop, log, phoneAddress);
    auto& scanner = app.scanner;
    using Link = PhoneScanner::Link;

    ASSERT_TRUE(runQtUntil([&] { return scanner.link().value() == Link::connected; }));
    bluez.setPowered(false);
    ASSERT_TRUE(runQtUntil([&] { return scanner.link().value() == Link::bluetoothOff; }));
    bluez.setPowered(true);
    ASSERT_TRUE(runQtUntil([&] { return scanner.link().value() == Link::connected; }));
    // Two Connect calls in all: the first and the one after power returned, none while the adapter
    // was off.
    EXPECT_EQ(bluez.callCount(device, "Connect"), 2u);
    std::vector<std::string> states;
    // Each "bluetooth state" diagnostic carries the state as its first field, so on, off, on reads
    // 5, 4, 5.
    for (const auto& line : app.diagnostics.withEvent("bluetooth state")) states.push_back(line.fields.at(0).second);
    EXPECT_EQ(states, (std::vector<std::string>{"5", "4", "5"}));
}

TEST_F(BlueZCentralTest, TheScannerLogsTheReasonForALostLinkWhereBlueZTellsIt) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    central = std::make_unique<BlueZCentral>(connection, loop, log);
    PairedScanner app(*central, qtLoop, log, phoneAddress);
    using Link = PhoneScanner::Link;
    // Losses recorded so far; each loseLink waits for one more "disconnected" diagnostic than
    // this, so a loss that records nothing fails the wait.
    std::size_t lost = 0;
    // Waits for the scanner to reconnect before each loss, so every loss ends a live link; a fatal
    // assertion inside returns from this lambda only.
    const auto loseLink = [&](const std::function<void()>& how) {
        ASSERT_TRUE(runQtUntil([&] { return app.scanner.link().value() == Link::connected; }));
        how();
        ASSERT_TRUE(runQtUntil([&] { return app.diagnostics.withEvent("disconnected").size() > lost; }));
        ++lost;
    };
    const auto outOfRangeAndBack = [&] {
        bluez.setInRange(device, false);
        bluez.setInRange(device, true);
    };

    // The seven losses map one to one onto the expected list: a named reason, then five with none
    // (out of range, a nameless reason, a Disconnected signal of another shape, and two plain
    // range losses), and last a named reason again.
    loseLink([&] { bluez.loseLink(device, "org.bluez.Reason.Timeout", "Connection timed out"); });
    loseLink(outOfRangeAndBack);  // BlueZ 5.66 sends no reason
    loseLink([&] { bluez.loseLink(device, "", "no name"); });
    loseLink([&] {
        // A Disconnected signal with one integer argument; the loss itself comes from the range
        // change after it, and the expected "none" shows the integer is not taken as a reason.
        bus.call(bluez::service, device, "org.freedesktop.DBus.Mock", "EmitSignal",
                 {bluez::deviceInterface, QStringLiteral("Disconnected"), QStringLiteral("i"), QVariantList{42}});
        outOfRangeAndBack();
    });
    // A reason sent while no link was up belongs to none.
    loseLink([&] { bluez.setInRange(device, false); });
    // Sent after the link went down and before the scanner reconnects; the next loss, by range,
    // must still show none.
    bluez.loseLink(device, "org.bluez.Reason.Remote", "");
    bluez.setInRange(device, true);
    loseLink(outOfRangeAndBack);
    loseLink([&] { bluez.loseLink(device, "org.bluez.Reason.Remote", "Connection terminated by remote user"); });

    std::vector<std::string> errors;
    for (const auto& line : app.diagnostics.withEvent("disconnected")) errors.push_back(line.fields.at(0).second);
    EXPECT_EQ(errors, (std::vector<std::string>{"org.bluez.Reason.Timeout 0", "none", "none", "none", "none", "none",
                                                "org.bluez.Reason.Remote 0"}));
}

TEST_F(BlueZCentralTest, AScanReportsOnlySignalsThatArriveDuringIt) {
    // Old and the headphones exist before the central starts; being known brings no line, only a
    // signal during the scan does.
    const auto old = bluez.addPhone(otherAddress, -50, false, "Old");
    bus.call(bluez::service, "/", "org.bluez.Mock", "AddDevice",
             {QStringLiteral("hci0"), QStringLiteral("E0:00:00:00:00:01"), QStringLiteral("Headphones")});
    const QString headphones = FakeBlueZ::adapter + "/dev_E0_00_00_00_00_01";
    start();
    central->scan({serviceUUID()});
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StartDiscovery") == 1; }));
    // The fake renders the filter as key=value pairs; the service uuid is compared in lower case.
    EXPECT_EQ(bluez.discoveryFilter(), "DuplicateData=true;Transport=le;UUIDs=" +
                                           QString::fromStdString(serviceUUID().text()).toLower().toStdString());

    bluez.addPhone(phoneAddress, -70, false);
    ASSERT_TRUE(seen("discovered Phone -70"));
    bluez.setRssi(headphones, -40);  // not the phone's service
    bluez.setRssi(old, -52);
    ASSERT_TRUE(seen("discovered Old -52"));
    central->stopScan();
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StopDiscovery") == 1; }));
    // An RSSI change after the scan stopped; the 200 ms gives a late report time to show before
    // the exact line check.
    bluez.setRssi(old, -45);
    runQtFor(std::chrono::milliseconds(200));
    EXPECT_EQ(delegate->lines, (std::vector<std::string>{"state 5", "discovered Phone -70", "discovered Old -52"}));
}

TEST_F(BlueZCentralTest, ADiscoveryBlueZRefusesIsAskedForAgainWhileTheScanIsWanted) {
    // The fake refuses the next two StartDiscovery calls, so the third is the first to succeed;
    // the central keeps asking while the scan is wanted.
    bluez.failDiscoveries(2);
    start();
    central->scan({serviceUUID()});
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StartDiscovery") == 3; }));
    bluez.addPhone(phoneAddress, -70, false);
    ASSERT_TRUE(seen("discovered Phone -70"));
    // The refusal line appears once although discovery was refused twice.
    EXPECT_EQ(log.count("cannot start discovery, trying again: org.bluez.Error.NotReady Resource Not Ready"), 1u);

    // A scan stopped meanwhile is not started again.
    central->stopScan();
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StopDiscovery") == 1; }));
    // One more refusal, then stopScan before the retry wait ends; no fifth StartDiscovery may
    // follow.
    bluez.failDiscoveries(1);
    central->scan({serviceUUID()});
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StartDiscovery") == 4; }));
    central->stopScan();
    runQtFor(std::chrono::milliseconds(300));  // three retry waits
    EXPECT_EQ(bluez.callCount(FakeBlueZ::adapter, "StartDiscovery"), 4u);
}

TEST_F(BlueZCentralTest, PropertiesOfAnotherTypeCountAsAbsent) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    const QString characteristic = bluez::gattCharacteristicInterface;
    start();
    central->scan({serviceUUID()});
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::adapter, "StartDiscovery") == 1; }));
    // Read as 0 dBm, a signal of another type would pass the pairing rule.
    bluez.setProperty(device, bluez::deviceInterface, "RSSI", QStringLiteral("-40"));
    // An int32 RSSI is also of another type, so neither it nor the string is reported; only
    // setRssi's value brings the one "discovered" line checked at the end.
    bluez.setProperty(device, bluez::deviceInterface, "RSSI", QVariant::fromValue(qint32(-40)));
    bluez.setRssi(device, -70);
    ASSERT_TRUE(seen("discovered Phone -70"));
    central->stopScan();

    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    // An MTU given as a string on both characteristics is ignored, leaving maxWriteLength at 20,
    // the value used without a usable MTU.
    for (const auto& path : {FakeBlueZ::presenceOf(device), device + "/service0010/char0014"})
        bluez.setProperty(path, characteristic, "MTU", QStringLiteral("517"));
    ASSERT_TRUE(runQtUntil([&] { return phone->maxWriteLength() == 20; }));
    phone->setNotify(presence, true);
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::presenceOf(device), "StartNotify") == 1; }));
    // A Value of string type is dropped; only the notified 0x02 makes a "value" line.
    bluez.setProperty(FakeBlueZ::presenceOf(device), characteristic, "Value", QStringLiteral("AB"));
    bluez.notify(device, {0x02});
    ASSERT_TRUE(seen("value 02"));

    // Powered as the string "yes" counts as absent, so the adapter reads as off: state 4.
    bluez.setProperty(FakeBlueZ::adapter, bluez::adapterInterface, "Powered", QStringLiteral("yes"));
    ASSERT_TRUE(seen("state 4"));
    EXPECT_EQ(delegate->countStarting("discovered"), 1u);
    EXPECT_EQ(delegate->countStarting("value"), 1u);
}

TEST_F(BlueZCentralTest, AConnectThatBlueZGivesUpOnIsIssuedAgainAfterOneTwoFourThenFiveSeconds) {
    // retryDelay takes the retry's number from 1 and doubles from one second to a cap of five,
    // which retryDelay(9) shows still holds.
    const std::vector<double> waits{BlueZPeripheral::retryDelay(1).count(), BlueZPeripheral::retryDelay(2).count(),
                                    BlueZPeripheral::retryDelay(3).count(), BlueZPeripheral::retryDelay(4).count(),
                                    BlueZPeripheral::retryDelay(9).count()};
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 5, 5}));

    const auto device = bluez.addPhone(phoneAddress, -60, true);
    // The first two Connect calls fail, so the third succeeds after waits of one and two scaled
    // seconds.
    bluez.failConnects(device, 2);  // "le-connection-abort-by-local"
    start();
    // Takes the device without waiting, relying on the phone, added before start, being known once
    // the central reports state 5.
    central->connect(central->retrieve(FakeBlueZ::idOf(phoneAddress).uuid()));
    ASSERT_TRUE(seen("connected Phone"));
    // No failure line or extra connect may follow in the next 300 ms.
    runQtFor(std::chrono::milliseconds(300));
    EXPECT_EQ(delegate->lines, (std::vector<std::string>{"state 5", "connected Phone"}));
    EXPECT_EQ(bluez.callCount(device, "Connect"), 3u);
}

TEST_F(BlueZCentralTest, ConnectRetriesBackOff) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    bluez.failConnects(device, 5);
    start();
    central->connect(retrieve(phoneAddress));
    ASSERT_TRUE(seen("connected Phone"));
    const auto times = bluez.connectTimes(device);
    ASSERT_EQ(times.size(), 6u);
    // Timers never end early (a coarse one by at most 5 %); a loaded machine only stretches
    // the gaps, so check the least and the order, not the exact spans.
    const double waits[] = {1, 2, 4, 5, 5};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // E.g. the third gap must be at least 0.9 × 4 × 0.02 = 0.072.
        EXPECT_GE(times[i + 1] - times[i], 0.9 * waits[i] * timerScale);
    }
    // The shortest wait against the first capped one, so a delay that never grew would fail here.
    EXPECT_LT(times[1] - times[0], times[4] - times[3]);
}

TEST_F(BlueZCentralTest, CancellingAPendingConnectStopsItsRetriesAndDisconnectsOnce) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    start();
    auto phone = retrieve(phoneAddress);
    // Out of range, each Connect fails and is retried, keeping the connect pending until
    // cancelled.
    bluez.setInRange(device, false);
    central->connect(phone);
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(device, "Connect") >= 2; }));
    central->cancelConnection(phone);
    ASSERT_TRUE(seen("disconnected Phone"));
    // Taken after the cancel, so any later Connect during the wait below is a retry that should
    // have stopped.
    const auto connects = bluez.callCount(device, "Connect");
    runQtFor(std::chrono::milliseconds(300));  // past the next retry waits
    EXPECT_EQ(bluez.callCount(device, "Connect"), connects);
    EXPECT_EQ(bluez.callCount(device, "Disconnect"), 1u);
    // No "failed" line: a cancelled connect reports only its disconnection.
    EXPECT_EQ(delegate->lines, (std::vector<std::string>{"state 5", "disconnected Phone"}));
}

TEST_F(BlueZCentralTest, AConnectFailsOnlyOnceThePhoneIsGone) {
    const auto device = bluez.addPhone(phoneAddress, -60, true);
    start();
    auto phone = retrieve(phoneAddress);
    // Out of range, failed Connect calls are retried without any "failed" line.
    bluez.setInRange(device, false);
    central->connect(phone);
    ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(device, "Connect") >= 3; }));
    EXPECT_EQ(delegate->countStarting("failed"), 0u);
    // Only the device object leaving BlueZ ends the connect with "failed", and the central then
    // forgets the device.
    bluez.removePhone(device);
    ASSERT_TRUE(seen("failed Phone"));
    EXPECT_EQ(central->retrieve(FakeBlueZ::idOf(phoneAddress).uuid()), nullptr);
}

TEST_F(BlueZCentralTest, ADeviceThatLeavesIsForgottenUnlessSomeoneHoldsIt) {
    const auto kept = bluez.addPhone(phoneAddress, -60, true);
    const auto rotated = bluez.addPhone(otherAddress, -60, false, "Old");
    start();
    const auto held = retrieve(phoneAddress);
    // A weak_ptr, so the test itself does not keep this handle alive.
    const std::weak_ptr<BlePeripheral> unheld = retrieve(otherAddress);
    ASSERT_FALSE(unheld.expired());
    bluez.removePhone(rotated);
    // The central lets go of a removed device's handle, so with no outside holder it expires.
    EXPECT_TRUE(runQtUntil([&] { return unheld.expired(); }));

    // Held, it stays the one handle of its device.
    bluez.removePhone(kept);
    // Same address again: the held handle, not a new one, comes back.
    bluez.addPhone(phoneAddress, -60, true);
    EXPECT_EQ(retrieve(phoneAddress), held);
}

TEST_F(BlueZCentralTest, TheFirstReadOfAnUnpairedPhoneBondsItThroughOurAgent) {
    struct Case {
        QString pairing;
        std::string answer;
        bool paired;
    };
    // automatic and authorization bond with no user; the others, including a request not from
    // BlueZ and a plain refusal, fail the read with ATT code 5 and leave the phone unpaired and
    // untrusted. The double space in "value  att 5" is an empty value before the error.
    const Case cases[] = {
        {"automatic", "value 01 0B 00", true},   {"authorization", "value 01 0B 00", true},
        {"confirmation", "value  att 5", false},  // numeric comparison needs the user
        {"passkey", "value  att 5", false},      {"other device", "value  att 5", false},
        {"impostor", "value  att 5", false},  // not BlueZ asking
        {"refused", "value  att 5", false},
    };
    start();
    std::uint8_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pairing.toStdString());
        const auto address = addressNumber(++number);
        const auto device = bluez.addPhone(address, -60, false);
        bluez.setPairing(device, c.pairing);
        auto phone = connect(address);
        ASSERT_TRUE(phone);
        // Cleared so seen matches only this case's read.
        delegate->lines.clear();
        phone->read(presence);
        ASSERT_TRUE(seen(c.answer));
        EXPECT_EQ(bluez.property(device, bluez::deviceInterface, "Paired").toBool(), c.paired);
        EXPECT_EQ(bluez.property(device, bluez::deviceInterface, "Trusted").toBool(), c.paired);
        // ReadValue runs only after a bond; a refused bond fails the read without asking BlueZ.
        EXPECT_EQ(bluez.callCount(FakeBlueZ::presenceOf(device), "ReadValue"), c.paired ? 1u : 0u);
    }
    // After seven bondings, one registration with NoInputNoOutput at the central's agent path, and
    // it is never made the default agent.
    EXPECT_EQ(bluez.agents(), (std::vector<std::string>{"/com/velmorand/BluezAgent NoInputNoOutput"}));
    EXPECT_EQ(bluez.callCount(bluez::managerPath, "RequestDefaultAgent"), 0u);
}

TEST_F(BlueZCentralTest, TheAgentRefusesEveryRequestOutsideABonding) {
    start();
    // Built by hand for phoneAddress; no device was added, so no bonding is under way when the
    // requests arrive.
    const auto device = QVariant::fromValue(QDBusObjectPath(FakeBlueZ::adapter + "/dev_C4_11_22_33_44_55"));
    const std::pair<const char*, QList<QVariant>> requests[] = {
        {"RequestAuthorization", {device}},
        {"RequestConfirmation", {device, 123456u}},
        {"RequestPinCode", {device}},
        {"RequestPasskey", {device}},
        {"DisplayPasskey", {device, 123456u, QVariant::fromValue(ushort(0))}},
        {"DisplayPinCode", {device, QStringLiteral("0000")}},
        {"AuthorizeService", {device, QStringLiteral("0000110a-0000-1000-8000-00805f9b34fb")}},
        {"Release", {}},  // only BlueZ may end our registration
        {"Cancel", {}},
    };
    for (const auto& [method, arguments] : requests) {
        // Sent from the bus's control connection to the central's unique name; every method must
        // be answered with Rejected.
        auto call = QDBusMessage::createMethodCall(connection.baseService(), "/com/velmorand/BluezAgent",
                                                   bluez::agentInterface, method);
        call.setArguments(arguments);
        // Not blocking: the agent answers on this thread's loop.
        const auto pending = bus.control().asyncCall(call);
        ASSERT_TRUE(runQtUntil([&] { return pending.isFinished(); }));
        EXPECT_EQ(pending.reply().errorName().toStdString(), "org.bluez.Error.Rejected") << method;
    }
}

TEST_F(BlueZCentralTest, WithoutOurAgentRegisteredNoPairingStarts) {
    // BlueZ would ask the desktop's default agent instead.
    bus.call(bluez::service, bluez::managerPath, "org.freedesktop.DBus.Mock", "AddMethod",
             {bluez::agentManagerInterface, QStringLiteral("RegisterAgent"), QStringLiteral("os"), QString(),
              QStringLiteral("raise dbus.exceptions.DBusException('no', name='org.bluez.Error.Failed')")});
    // Registration fails, so the read of the unpaired phone fails with ATT code 5 without any Pair
    // call, and the failure is logged once.
    const auto device = bluez.addPhone(phoneAddress, -60, false);
    start();
    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    phone->read(presence);
    ASSERT_TRUE(seen("value  att 5"));
    EXPECT_EQ(bluez.callCount(device, "Pair"), 0u);
    EXPECT_EQ(log.count("cannot register the pairing agent: org.bluez.Error.Failed no"), 1u);
}

TEST_F(BlueZCentralTest, TwoPhonesBondingAtOnceAreBothAccepted) {
    start();
    std::vector<BlePeripheralHandle> phones;
    for (std::uint8_t n = 1; n <= 2; ++n) {
        bluez.setPairing(bluez.addPhone(addressNumber(n), -60, false), "authorization");
        phones.push_back(connect(addressNumber(n)));
        ASSERT_TRUE(phones.back());
    }
    delegate->lines.clear();
    // Both reads are issued before the loop runs, so both bondings are in flight together.
    for (const auto& phone : phones) phone->read(presence);
    ASSERT_TRUE(seen("value 01 0B 00", 2));
    EXPECT_EQ(delegate->countStarting("value"), 2u);
}

TEST_F(BlueZCentralTest, EachValueArrivesOnceWhenBlueZEchoesAReadBeforeOrAfterItsReply) {
    start();
    std::uint8_t number = 0;
    // In turn the fake echoes a read's value as a Value property change before, then after, the
    // ReadValue reply.
    for (const QString echo : {"before", "after"}) {
        SCOPED_TRACE(echo.toStdString());
        const auto address = addressNumber(++number);
        const auto device = bluez.addPhone(address, -60, true);
        bluez.setReadEcho(device, echo);
        auto phone = connect(address);
        ASSERT_TRUE(phone);
        phone->setNotify(presence, true);
        phone->setNotify(presence, true);  // already on: BlueZ is not asked again
        ASSERT_TRUE(runQtUntil([&] { return bluez.callCount(FakeBlueZ::presenceOf(device), "StartNotify") == 1; }));
        delegate->lines.clear();
        phone->read(presence);
        ASSERT_TRUE(seen("value 01 0B 00"));
        // Identical bytes as a notification must still reach the app; only the read's echo is
        // dropped.
        bluez.notify(device, {0x01, 11, 0});  // the same bytes again, now as a notification
        bluez.notify(device, {0x02});
        ASSERT_TRUE(seen("value 02"));
        EXPECT_EQ(delegate->lines, (std::vector<std::string>{"value 01 0B 00", "value 01 0B 00", "value 02"}));
        EXPECT_EQ(bluez.callCount(FakeBlueZ::presenceOf(device), "StartNotify"), 1u);
        EXPECT_EQ(bluez.callCount(FakeBlueZ::presenceOf(device), "ReadValue"), 1u);
    }
}

TEST_F(BlueZCentralTest, TheIdIsTheAdapterAndDeviceAddressAndFollowsTheIdentityAddress) {
    const auto device = bluez.addPhone(phoneAddress, -60, false);
    start();
    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    // The id joins the adapter's address and the phone's, not the D-Bus path.
    EXPECT_EQ(phone->id(), (BlueZDeviceId{FakeBlueZ::adapterAddress, phoneAddress}.uuid()));
    EXPECT_EQ(phone->maxWriteLength(), 182u);  // the fake's MTU, 185, less the ATT header
    // MTU 0 on both characteristics, and maxWriteLength falls back to 20.
    bluez.setProperty(FakeBlueZ::presenceOf(device), bluez::gattCharacteristicInterface, "MTU",
                      QVariant::fromValue(ushort(0)));
    bluez.setProperty(device + "/service0010/char0014", bluez::gattCharacteristicInterface, "MTU",
                      QVariant::fromValue(ushort(0)));
    ASSERT_TRUE(runQtUntil([&] { return phone->maxWriteLength() == 20; }));

    // Bonding told BlueZ the phone's identity address.
    bluez.setAddress(device, otherAddress);
    bluez.setProperty(device, bluez::deviceInterface, "Name", QStringLiteral("Work phone"));
    ASSERT_TRUE(seen("name Work phone"));
    // The id now uses the new address, and retrieve by it yields the same handle, still connected.
    EXPECT_EQ(phone->id(), FakeBlueZ::idOf(otherAddress).uuid());
    EXPECT_EQ(central->retrieve(FakeBlueZ::idOf(otherAddress).uuid()), phone);
    EXPECT_TRUE(phone->isConnected());
}

}  // namespace

namespace {

TEST_F(BlueZCentralTest, APeripheralKeptAfterItsCentralIsGoneIsIdleAndHarmless) {
    bluez.addPhone(phoneAddress, -60, false);
    start();
    auto phone = connect(phoneAddress);
    ASSERT_TRUE(phone);
    delegate->lines.clear();
    // The fixture's delegate stays alive, so the empty list below shows the peripheral sent it
    // nothing.
    central.reset();
    EXPECT_FALSE(phone->isConnected());
    phone->discoverServices({serviceUUID()});
    phone->discoverCharacteristics({serviceUUID()}, {presenceUUID()});
    phone->read(presence);
    phone->setNotify(presence, true);
    phone->write(writeChannel, {0x01});
    // 20, not the 182 it had while connected.
    EXPECT_EQ(phone->maxWriteLength(), 20u);
    EXPECT_EQ(phone->name(), "Phone");  // the last one known
    runQtFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(delegate->lines.empty());
}

}  // namespace
