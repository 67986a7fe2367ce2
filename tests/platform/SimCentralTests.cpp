/*
 * Tests the simulated BLE central and its scripted phone as timelines. RecordingDelegate prefixes
 * each callback with the simulated uptime in milliseconds, so a test checks both what happened and
 * when. The fixture's connectedPhone adds the phone, starts the central, connects, lets one
 * simulated second pass and clears the lines, so each scenario starts from a live link at 1000 ms.
 * readSignal checks that signal reads answer on a later turn. The scenarios cover scanning, a
 * scripted pairing refusal, write errors and the transcript, losing range, discovery with a
 * service change, and notifications with sleep.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimCentral.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;

namespace {

// Each report as one line, so a scenario reads as a timeline.
class RecordingDelegate final : public BleCentralDelegate {
public:
    explicit RecordingDelegate(SimWorld& world) : world_(world) {}

    void stateUpdated() override { add("state"); }
    void discovered(const BlePeripheralHandle& p, int rssi) override {
        // Dereferences the name, so every phone in these tests must have one.
        add("discovered " + *p->name() + " " + std::to_string(rssi));
    }
    void connected(const BlePeripheralHandle& p) override { add("connected " + *p->name()); }
    void failedToConnect(const BlePeripheralHandle& p, Failure) override { add("failed " + *p->name()); }
    void disconnected(const BlePeripheralHandle& p, Failure error) override {
        add("disconnected " + *p->name() + (error ? " with error" : ""));
    }
    void nameUpdated(const BlePeripheralHandle&) override { add("name"); }
    void servicesChanged(const BlePeripheralHandle&, std::vector<BleService> invalidated) override {
        add("services changed " + std::to_string(invalidated.size()));
    }
    void discoveredServices(const BlePeripheralHandle& p, Failure) override {
        add("services " + std::to_string(p->services().size()));
    }
    void discoveredCharacteristics(const BlePeripheralHandle&, const BleService&, std::vector<BleCharacteristic> found,
                                   Failure) override {
        add("characteristics " + std::to_string(found.size()));
    }
    void wroteValue(const BlePeripheralHandle&, const BleCharacteristic&, BleWriteId id, Failure error) override {
        // A write shows its id and either the bare error code or ok.
        add("wrote " + std::to_string(id.value) + " " + (error ? std::to_string(error->code) : "ok"));
    }
    void valueUpdated(const BlePeripheralHandle&, const BleCharacteristic&, std::vector<std::uint8_t> value,
                      Failure error) override {
        // Shows the value's length and, on failure, its code after "att".
        add("value " + std::to_string(value.size()) + (error ? " att " + std::to_string(error->code) : ""));
    }

    std::vector<std::string> lines;

private:
    void add(std::string line) {
        // Rounds uptime in seconds to the nearest millisecond: 1.0499 gives 1049.9 + 0.5,
        // truncated to 1050.
        const auto ms = static_cast<long>(world_.clock().uptime().time_since_epoch().count() * 1000 + 0.5);
        lines.push_back(std::to_string(ms) + " " + line);
    }
    SimWorld& world_;
};

const Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
const BleCharacteristic presence{serviceUUID(), presenceUUID()};
const BleCharacteristic writeChannel{serviceUUID(), writeUUID()};

class SimCentralTest : public ::testing::Test {
protected:
    SimWorld world;
    SimCentral central{world};
    RecordingDelegate delegate{world};

    std::shared_ptr<SimPhone> connectedPhone(SimPhone::Script script = {}) {
        auto phone = central.addPhone(phoneID, std::move(script));
        central.start(delegate);
        central.connect(phone);
        world.runFor(Seconds(1));
        // Cleared so that each scenario's expected timeline starts after the connection.
        delegate.lines.clear();
        return phone;
    }
    // The signal reading, answered on a later turn.
    Result<int> readSignal() {
        std::optional<Result<int>> answer;
        central.read(phoneID, [&](Result<int> reading) { answer = std::move(reading); });
        // Nothing may arrive inside read; runDue then delivers what is due at the current time.
        EXPECT_FALSE(answer);
        world.runDue();
        return answer.value_or(SystemError{-1, "no answer"});
    }
};

TEST_F(SimCentralTest, AScanFindsThePhoneInRangeWithItsSignal) {
    SimPhone::Script script;
    script.rssi = -76;
    auto phone = central.addPhone(phoneID, script);
    central.start(delegate);
    central.scan({serviceUUID()});
    world.runFor(Seconds(1));
    phone->leaveRange();
    phone->returnToRange();  // reported again while the scan runs
    world.runDue();
    EXPECT_EQ(delegate.lines,
              (std::vector<std::string>{"0 state", "0 discovered Phone -76", "1000 discovered Phone -76"}));
    EXPECT_EQ(central.retrieve(phoneID), phone);
}

TEST_F(SimCentralTest, APairingReadIsRefusedAfterTheScriptedDelay) {
    SimPhone::Script script;
    script.pairing = SimPhone::Pairing::refused;
    script.pairingDelay = Seconds(2);
    auto phone = connectedPhone(script);
    phone->read(presence);
    world.runFor(Seconds(3));
    // Connected at 1000 ms, plus the 2 s pairing delay, the refusal lands at 3000 ms with an empty
    // value and code 5.
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"3000 value 0 att 5"}));
}

TEST_F(SimCentralTest, WritesAreDecodedIntoTheTranscriptAndAnswered) {
    SimPhone::Script script;
    script.writeError = attError(224);
    auto phone = connectedPhone(script);
    // Write ids count up from 1.
    EXPECT_EQ(phone->write(writeChannel, {0x06, 11, 0}).value, 1u);
    phone->write(writeChannel, {0xEE});
    world.runFor(Seconds(1));
    // Both writes answer at 1050 ms, 50 ms after the connection, each with the scripted error 224.
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"1050 wrote 1 224", "1050 wrote 2 224"}));
    // Only the decodable write appears in received(); the 0xEE byte shows in the transcript as
    // undecodable.
    EXPECT_EQ(phone->received(), (std::vector{MacWrite::hello({11, 0})}));
    const auto text = world.transcriptText();
    EXPECT_NE(text.find("phone Phone got hello 06 0B 00"), std::string::npos);
    EXPECT_NE(text.find("phone Phone got undecodable EE"), std::string::npos);
}

TEST_F(SimCentralTest, LeavingRangeDropsTheLinkAndAPendingConnectWaitsForTheReturn) {
    auto phone = connectedPhone();
    phone->write(writeChannel, {0x01});  // its answer is lost with the link
    phone->leaveRange();
    // This connect stays pending while the phone is out of range.
    central.connect(phone);
    world.runFor(Seconds(40));
    EXPECT_FALSE(phone->isConnected());
    EXPECT_EQ(readSignal().ok(), false);
    phone->returnToRange();
    world.runFor(Seconds(1));
    // The link drops at 1000 ms; the return comes at 1000 + 40000 = 41000, and the pending connect
    // completes 100 ms later.
    EXPECT_EQ(delegate.lines,
              (std::vector<std::string>{"1000 disconnected Phone with error", "41100 connected Phone"}));
    // Once reconnected, the read gives the script's default signal.
    EXPECT_EQ(readSignal().value(), -60);
}

TEST_F(SimCentralTest, DiscoveryFollowsTheScriptAndAServiceChangeClearsIt) {
    SimPhone::Script script;
    script.hasWriteCharacteristic = false;
    auto phone = connectedPhone(script);
    phone->discoverServices({serviceUUID()});
    world.runFor(Seconds(1));
    phone->discoverCharacteristics(phone->services().at(0), {presenceUUID(), writeUUID()});
    world.runFor(Seconds(1));
    phone->changeServices();
    world.runDue();
    // Services arrive at 1020, and characteristics at 2020, only one because the script lacks the
    // write characteristic. The change at 3000 invalidates the one service.
    EXPECT_EQ(delegate.lines,
              (std::vector<std::string>{"1020 services 1", "2020 characteristics 1", "3000 services changed 1"}));
}

TEST_F(SimCentralTest, NotificationsNeedASubscriptionAndASleepDropsTheLink) {
    auto phone = connectedPhone();
    // Sent before subscribing, so it gives no value line; only the second one does.
    phone->notify({0x01, 11, 0});
    phone->setNotify(presence, true);
    phone->notify({0x01, 11, 0});
    world.runDue();
    world.sleepFor(Seconds(10));
    // The disconnect is stamped 1000 ms even though ten seconds of sleep pass.
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"1000 value 3", "1000 disconnected Phone with error"}));
}

}  // namespace
