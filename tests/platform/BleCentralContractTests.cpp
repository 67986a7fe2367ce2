#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/BlueZCentral.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeBlueZ.hpp"
#include "platform/PortWorld.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"
#include "platform/QuickTimers.hpp"
#include "platform/RecordingBleDelegate.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;

namespace {

// One backend's central with one phone around it, as the contract drives them.
class BleCentralWorld {
public:
    virtual ~BleCentralWorld() = default;

    // Why this backend cannot run here (a tool not installed); none when it can.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    virtual BleCentral& central() = 0;
    // Runs the loop until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // Runs the loop through half a minute of the backend's own waits, to show that something
    // does not happen.
    virtual void runAWhile() = 0;

    // The phone, named "Phone", in range, advertising the service with this signal and known
    // to the system (bonded) from now on. Returns its id.
    virtual Uuid addPhone(int rssi) = 0;
    virtual void leaveRange() = 0;
    virtual void returnToRange() = 0;
    // A value on the presence characteristic, once the central has subscribed.
    virtual void notify(const std::vector<std::uint8_t>& value) = 0;
    // From now on every write is answered with this ATT error.
    virtual void answerWritesWithAtt(int code) = 0;
    // Every frame written to the phone and answered.
    virtual std::vector<MacWrite> received() = 0;
    // The phone's app changed its services.
    virtual void changeServices() = 0;
    virtual void setPowered(bool on) = 0;
};

const Uuid simPhoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");

class SimBleWorld final : public BleCentralWorld {
public:
    BleCentral& central() override { return central_; }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    void runAWhile() override { world_.runFor(Seconds(30)); }

    Uuid addPhone(int rssi) override {
        SimPhone::Script script;
        script.rssi = rssi;
        phone_ = central_.addPhone(simPhoneID, script);
        return simPhoneID;
    }
    void leaveRange() override { phone_->leaveRange(); }
    void returnToRange() override { phone_->returnToRange(); }
    void notify(const std::vector<std::uint8_t>& value) override { phone_->notify(value); }
    void answerWritesWithAtt(int code) override { phone_->script.writeError = attError(code); }
    std::vector<MacWrite> received() override { return phone_->received(); }
    void changeServices() override { phone_->changeServices(); }
    void setPowered(bool on) override {
        central_.setState(on ? BleCentralState::poweredOn : BleCentralState::poweredOff);
    }

private:
    SimWorld world_;
    SimCentral central_{world_};
    std::shared_ptr<SimPhone> phone_;
};

class QuietLog final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view) override {}
};

const BluetoothAddress linuxPhoneAddress{{0xC4, 0x11, 0x22, 0x33, 0x44, 0x55}};

class LinuxBleWorld final : public BleCentralWorld {
public:
    LinuxBleWorld() {
        if (!bluez_.unavailable()) central_ = std::make_unique<BlueZCentral>(bus_.connect(), loop_, log_);
    }

    std::optional<std::string> unavailable() const override { return bluez_.unavailable(); }
    BleCentral& central() override { return *central_; }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }
    void runAWhile() override { runQtFor(std::chrono::milliseconds(600)); }

    Uuid addPhone(int rssi) override {
        phone_ = bluez_.addPhone(linuxPhoneAddress, rssi, true);
        return FakeBlueZ::idOf(linuxPhoneAddress).uuid();
    }
    void leaveRange() override { bluez_.setInRange(phone_, false); }
    void returnToRange() override { bluez_.setInRange(phone_, true); }
    void notify(const std::vector<std::uint8_t>& value) override {
        // BlueZ sends values only once subscribed, and the subscription is on its way.
        EXPECT_TRUE(runQtUntil([&] { return bluez_.callCount(FakeBlueZ::presenceOf(phone_), "StartNotify") > 0; }));
        bluez_.notify(phone_, value);
    }
    void answerWritesWithAtt(int code) override {
        bluez_.failWrites(phone_, "org.bluez.Error.Failed",
                          QStringLiteral("Operation failed with ATT error: 0x%1").arg(code, 2, 16, QLatin1Char('0')));
    }
    std::vector<MacWrite> received() override {
        std::vector<MacWrite> frames;
        for (const auto& value : bluez_.received(phone_)) {
            if (auto frame = MacWrite::decode(value)) frames.push_back(*frame);
        }
        return frames;
    }
    void changeServices() override { bluez_.changeServices(phone_); }
    void setPowered(bool on) override { bluez_.setPowered(on); }

private:
    PrivateBus bus_;
    FakeBlueZ bluez_{bus_};
    QtMainLoop qtLoop_;
    QuickTimers loop_{qtLoop_, 0.02};
    QuietLog log_;
    QString phone_;
    std::unique_ptr<BlueZCentral> central_;  // last: gone before the bus
};

using WorldFactory = std::unique_ptr<BleCentralWorld> (*)();
std::unique_ptr<BleCentralWorld> makeSim() { return std::make_unique<SimBleWorld>(); }
std::unique_ptr<BleCentralWorld> makeLinux() { return std::make_unique<LinuxBleWorld>(); }

const BleCharacteristic presence{serviceUUID(), presenceUUID()};
const BleCharacteristic writeChannel{serviceUUID(), writeUUID()};

class BleCentralContract : public ::testing::TestWithParam<WorldFactory> {
protected:
    std::unique_ptr<BleCentralWorld> world = GetParam()();
    std::unique_ptr<RecordingBleDelegate> delegate;

    void SetUp() override {
        if (const auto reason = world->unavailable()) SKIP_WITHOUT_FAKE() << *reason;
        delegate = std::make_unique<RecordingBleDelegate>(world->central());
    }

    BleCentral& central() { return world->central(); }
    bool seen(const std::string& line, std::size_t times = 1) {
        return world->runUntil([&] { return delegate->count(line) >= times; });
    }
    void start() {
        central().start(*delegate);
        ASSERT_TRUE(seen("state 5"));
    }
    // The phone once the central knows it: BlueZ's new object may reach it after the state.
    BlePeripheralHandle retrieved(const Uuid& id) {
        BlePeripheralHandle phone;
        world->runUntil([&] { return (phone = central().retrieve(id)) != nullptr; });
        return phone;
    }
    BlePeripheralHandle connectedPhone() {
        const auto id = world->addPhone(-60);
        start();
        auto phone = retrieved(id);
        EXPECT_TRUE(phone);
        if (!phone) return nullptr;
        central().connect(phone);
        EXPECT_TRUE(seen("connected Phone"));
        return phone;
    }
    void discover(const BlePeripheralHandle& phone) {
        phone->discoverServices({serviceUUID()});
        ASSERT_TRUE(seen("services 1"));
        phone->discoverCharacteristics(phone->services().at(0), {presenceUUID(), writeUUID()});
        ASSERT_TRUE(seen("characteristics 2"));
    }
};

TEST_P(BleCentralContract, AScanReportsThePhoneWithItsSignal) {
    start();
    central().scan({serviceUUID()});
    const auto id = world->addPhone(-70);
    ASSERT_TRUE(seen("discovered Phone -70"));
    world->runAWhile();
    EXPECT_EQ(delegate->count("discovered Phone -70"), 1u);
    EXPECT_EQ(delegate->last->id(), id);
    EXPECT_EQ(central().retrieve(id), delegate->last);  // one object per device
    central().stopScan();
}

TEST_P(BleCentralContract, AConnectedPhoneShowsItsServiceAndCharacteristics) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    EXPECT_TRUE(phone->isConnected());
    EXPECT_EQ(phone->name(), "Phone");
    discover(phone);
    EXPECT_EQ(phone->services(), (std::vector{BleService{serviceUUID()}}));
    EXPECT_EQ(delegate->characteristics, (std::vector{presence, writeChannel}));
    world->runAWhile();
    EXPECT_EQ(delegate->count("connected Phone"), 1u);
}

TEST_P(BleCentralContract, AReadIsAnsweredOnceAndNotificationsFollow) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    discover(phone);
    phone->read(presence);
    ASSERT_TRUE(seen("value 01 0B 00"));
    phone->setNotify(presence, true);
    world->notify({0x02, 0x07});
    ASSERT_TRUE(seen("value 02 07"));
    // Values reach the delegate in the order the phone sent them, so whatever the read or the
    // first notification could still bring has come once this one has.
    world->notify({0x03});
    ASSERT_TRUE(seen("value 03"));
    EXPECT_EQ(delegate->count("value 01 0B 00"), 1u);
    EXPECT_EQ(delegate->count("value 02 07"), 1u);
    EXPECT_EQ(delegate->countStarting("value"), 3u);
}

TEST_P(BleCentralContract, AWriteIsAnsweredUnderItsIdWithItsAttError) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    discover(phone);
    const auto first = phone->write(writeChannel, MacWrite::hello({11, 0}).encode());
    ASSERT_TRUE(seen("wrote " + std::to_string(first.value) + " ok"));
    EXPECT_EQ(world->received(), (std::vector{MacWrite::hello({11, 0})}));

    world->answerWritesWithAtt(224);
    const auto second = phone->write(writeChannel, MacWrite::hello({11, 0}).encode());
    EXPECT_NE(second, first);
    ASSERT_TRUE(seen("wrote " + std::to_string(second.value) + " att 224"));
}

TEST_P(BleCentralContract, CancellingEndsTheLinkOnceAndTheCentralCanConnectAgain) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    central().cancelConnection(phone);
    ASSERT_TRUE(seen("disconnected Phone"));
    EXPECT_FALSE(phone->isConnected());
    central().connect(phone);
    ASSERT_TRUE(seen("connected Phone", 2));
    world->runAWhile();
    EXPECT_EQ(delegate->countStarting("disconnected"), 1u);
    EXPECT_TRUE(phone->isConnected());
}

TEST_P(BleCentralContract, AConnectWaitsForAnAbsentPhoneWithoutFailing) {
    const auto id = world->addPhone(-60);
    start();
    auto phone = retrieved(id);
    ASSERT_TRUE(phone);
    world->leaveRange();
    central().connect(phone);
    world->runAWhile();
    EXPECT_EQ(delegate->countStarting("connected"), 0u);
    world->returnToRange();
    ASSERT_TRUE(seen("connected Phone"));
    world->runAWhile();
    EXPECT_EQ(delegate->countStarting("failed"), 0u);
    EXPECT_EQ(delegate->countStarting("connected"), 1u);
}

TEST_P(BleCentralContract, APhoneLeavingEndsTheLink) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    world->leaveRange();
    ASSERT_TRUE(world->runUntil([&] { return delegate->countStarting("disconnected Phone") == 1; }));
    EXPECT_FALSE(phone->isConnected());
}

TEST_P(BleCentralContract, ChangedServicesAreReportedAndFoundAgain) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    discover(phone);
    world->changeServices();
    // BlueZ tells of the old services going and the new ones coming apart: a discovery between
    // the two finds none, and the next change says to look again, as the scanner does.
    std::size_t looked = 0;
    ASSERT_TRUE(world->runUntil([&] {
        if (delegate->count("services 1") >= 2) return true;
        if (const auto changes = delegate->count("services changed"); changes > looked) {
            looked = changes;
            phone->discoverServices({serviceUUID()});
        }
        return false;
    }));
    EXPECT_GE(looked, 1u);
    EXPECT_EQ(phone->services(), (std::vector{BleService{serviceUUID()}}));
}

TEST_P(BleCentralContract, PoweringOffEndsTheLinkAndPoweringOnLetsItConnectAgain) {
    auto phone = connectedPhone();
    ASSERT_TRUE(phone);
    world->setPowered(false);
    ASSERT_TRUE(seen("state 4"));
    ASSERT_TRUE(seen("disconnected Phone"));
    EXPECT_EQ(central().state(), BleCentralState::poweredOff);
    EXPECT_FALSE(phone->isConnected());
    world->setPowered(true);
    ASSERT_TRUE(seen("state 5", 2));
    central().connect(phone);
    ASSERT_TRUE(seen("connected Phone", 2)) << ::testing::PrintToString(delegate->lines);
}

INSTANTIATE_FOR_SIM_AND_LINUX(BleCentralContract, makeSim, makeLinux);

}  // namespace
