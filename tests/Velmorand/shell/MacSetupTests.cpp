#include "Velmorand/shell/MacSetup.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/sim/SimCentral.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "Velmorand/link/ScannerWorld.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;

namespace {

using Step = MacSetupStep;

// Setup on a computer of its own, built by `launch` once the test has arranged the world.
struct SetupComputer {
    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<KeyValueStore> defaults = world.openKeyValueStore();
    std::unique_ptr<PhoneScanner> scanner;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<MacSetup> setup;

    void launch() {
        scanner = std::make_unique<PhoneScanner>(simScannerPorts(world, central, *defaults, diagnostics));
        preferences = std::make_unique<Preferences>(*defaults, world.loginItem());
        setup =
            std::make_unique<MacSetup>(MacSetup::Ports{world.clock(), world.loop(), *defaults, *scanner, *preferences});
        world.runDue();
    }
    Step step() const { return setup->step(); }
    std::size_t transcriptCount(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : world.transcript()) count += line.find(text) != std::string::npos;
        return count;
    }
};

TEST(MacSetup, SeedsTheFinishedFlagOnlyWhenNothingIsStored) {
    struct Case {
        std::optional<std::string> stored;
        bool paired;
        bool finished;
        std::string storedAfter;
    };
    const Case cases[] = {
        {std::nullopt, true, true, "true"},
        {std::nullopt, false, false, "false"},
        {"false", true, false, "false"},
        {"true", false, true, "true"},
        {"1", false, true, "1"},  // read as the user defaults read a Boolean
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)") + (c.paired ? " paired" : ""));
        SetupComputer computer;
        if (c.stored) computer.defaults->setData(MacSetup::finishedKey, *c.stored);
        if (c.paired) setText(*computer.defaults, "pairedPeripheralID", phoneA.text());
        computer.launch();
        EXPECT_EQ(computer.setup->finished().value(), c.finished);
        EXPECT_EQ(computer.defaults->data(MacSetup::finishedKey), c.storedAfter);
    }
}

// Until Bluetooth is started the first page asks for it, whatever the adapter says.
TEST(MacSetup, TheBluetoothPageFollowsTheAdapterOnceStarted) {
    struct Case {
        const char* name;
        bool started;
        BleCentralState state;
        Step step;
    };
    const Case cases[] = {
        {"not started", false, BleCentralState::poweredOff, {Step::Bluetooth{SetupBluetooth::notAsked}}},
        {"off", true, BleCentralState::poweredOff, {Step::Bluetooth{SetupBluetooth::off}}},
        {"refused", true, BleCentralState::unauthorized, {Step::Bluetooth{SetupBluetooth::denied}}},
        {"no adapter", true, BleCentralState::unsupported, {Step::Bluetooth{SetupBluetooth::unsupported}}},
        {"not known yet", true, BleCentralState::unknown, {Step::Bluetooth{SetupBluetooth::notAsked}}},
        {"on", true, BleCentralState::poweredOn, {Step::FindPhone{false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupComputer computer;
        computer.central.setAuthorizationDecided(false);
        computer.central.setState(c.state);
        computer.launch();
        if (c.started) computer.setup->allowBluetooth();
        computer.world.runFor(Seconds(0.5));
        EXPECT_EQ(computer.step(), c.step);
    }
}

// Looking is timed on the uptime clock: a step of the wall clock or a sleep never makes it slow.
TEST(MacSetup, LookingCountsAsSlowFrom15SecondsOfUptime) {
    SetupComputer computer;
    computer.launch();
    auto& world = computer.world;
    world.runFor(Seconds(14.9));
    EXPECT_EQ(computer.step(), Step{Step::FindPhone{false}});
    world.runFor(Seconds(0.1));
    EXPECT_EQ(computer.step(), Step{Step::FindPhone{true}});

    computer.setup->restartLooking();
    world.stepWallClock(Seconds(3600));
    world.sleepFor(Seconds(3600));
    world.runFor(Seconds(1));
    EXPECT_EQ(computer.step(), Step{Step::FindPhone{false}});
    world.stepWallClock(Seconds(-3600));
    world.runFor(Seconds(13.9));
    EXPECT_EQ(computer.step(), Step{Step::FindPhone{false}});
}

// The ticker starts pairing with a phone in range; connected but not yet paired is the pairing
// step, whose start `pairingSince` keeps until the step is left.
TEST(MacSetup, ConnectedButNotPairedIsPairingUntilTheStepIsLeft) {
    SetupComputer computer;
    SimPhone::Script slow;
    slow.pairing = SimPhone::Pairing::late;
    slow.pairingDelay = Seconds(100);
    auto phone = computer.central.addPhone(phoneA, slow);
    computer.launch();
    auto& world = computer.world;
    world.runFor(Seconds(2));
    ASSERT_EQ(computer.scanner->link().value(), PhoneScanner::Link::connected);
    EXPECT_FALSE(computer.scanner->isPaired().value());
    EXPECT_EQ(computer.step(), Step{Step::Pairing{}});
    EXPECT_EQ(computer.setup->pairingSince().value(), uptimeAt(2));

    world.runFor(Seconds(10));
    EXPECT_EQ(computer.setup->pairingSince().value(), uptimeAt(2));
    phone->leaveRange();
    world.runFor(Seconds(1));
    EXPECT_NE(computer.step(), Step{Step::Pairing{}});
    EXPECT_EQ(computer.setup->pairingSince().value(), std::nullopt);
}

TEST(MacSetup, DoneWaitsOnlyWhileThePhoneSaysItIsSettingUp) {
    SetupComputer computer;
    auto phone = computer.central.addPhone(phoneA);
    computer.launch();
    computer.world.runFor(Seconds(3));
    ASSERT_TRUE(computer.scanner->isPaired().value());
    EXPECT_EQ(computer.step(), Step{Step::Done{false}});
    phone->notify(*PresenceValue::setupState({SetupProgress::settingUp}).encode());
    computer.world.runFor(Seconds(0.5));
    EXPECT_EQ(computer.step(), Step{Step::Done{true}});
    phone->notify(*PresenceValue::setupState({SetupProgress::finished}).encode());
    computer.world.runFor(Seconds(0.5));
    EXPECT_EQ(computer.step(), Step{Step::Done{false}});
    EXPECT_EQ(computer.setup->pairingSince().value(), std::nullopt);
}

TEST(MacSetup, FinishTouchesTheLoginItemOnlyWhenTheChoiceDiffers) {
    struct Case {
        bool enabledBefore;
        bool choice;
        std::size_t enables;
        std::size_t disables;
    };
    for (const auto& c :
         {Case{false, true, 1, 0}, Case{true, true, 0, 0}, Case{true, false, 0, 1}, Case{false, false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.enabledBefore) + " to " + std::to_string(c.choice));
        SetupComputer computer;
        if (c.enabledBefore) (void)computer.world.loginItem().enable();
        computer.launch();
        EXPECT_TRUE(computer.setup->startAtLogin().value());  // on at first
        computer.setup->setStartAtLogin(c.choice);
        const auto enablesBefore = computer.transcriptCount("login item: enable");
        computer.setup->finish();
        EXPECT_TRUE(computer.setup->finished().value());
        EXPECT_EQ(storedBool(*computer.defaults, MacSetup::finishedKey), true);
        EXPECT_EQ(computer.transcriptCount("login item: enable") - enablesBefore, c.enables);
        EXPECT_EQ(computer.transcriptCount("login item: disable"), c.disables);
        EXPECT_EQ(computer.world.loginItem().isEnabled(), c.choice);
    }
}

// Finished setup leaves pairing alone; starting over makes the ticks act again, looking afresh.
TEST(MacSetup, StartOverResumesTheTicksAndRestartsLooking) {
    SetupComputer computer;
    computer.defaults->setData(MacSetup::finishedKey, "true");
    computer.central.addPhone(phoneA);
    computer.launch();
    auto& world = computer.world;
    world.runFor(Seconds(30));
    EXPECT_EQ(computer.scanner->link().value(), PhoneScanner::Link::notPaired);
    EXPECT_EQ(computer.transcriptCount("central connects"), 0u);
    EXPECT_EQ(computer.setup->pairingSince().value(), std::nullopt);

    computer.setup->startOver();
    EXPECT_FALSE(computer.setup->finished().value());
    EXPECT_EQ(storedBool(*computer.defaults, MacSetup::finishedKey), false);
    EXPECT_EQ(computer.step(), Step{Step::FindPhone{false}});
    world.runFor(Seconds(3));
    EXPECT_TRUE(computer.scanner->isPaired().value());
}

}  // namespace
