/*
 * Runs one contract for keeping the display awake against two desktops: a simulated one and the
 * Linux D-Bus backend with fake logind and screen-saver services. Each world hands over its
 * `KeepAwake`, runs its own loop, tells whether anything holds the display awake, and can refuse
 * every hold. The tests check that the answer to a hold is posted, that releasing ends the hold,
 * and what happens to released and refused holds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/linux/DBusKeepAwake.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "platform/FakePowerServices.hpp"
#include "platform/PortWorld.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

namespace {

// The desktop around a KeepAwake backend, as the suite drives it.
class KeepAwakeWorld {
public:
    virtual ~KeepAwakeWorld() = default;
    // Worlds that always run keep this default.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    virtual KeepAwake& keepAwake() = 0;
    // Runs the loop until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // Whether the desktop keeps the display awake for us now, in any of its ways.
    virtual bool keptAwake() = 0;
    // The desktop refuses every hold from now on.
    virtual void refuseHolds() = 0;
};

class SimKeepAwakeWorld final : public KeepAwakeWorld {
public:
    KeepAwake& keepAwake() override { return keepAwake_; }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    // The simulated backend reports its own hold directly.
    bool keptAwake() override { return keepAwake_.isHolding(); }
    void refuseHolds() override { keepAwake_.refuseHolds(true); }

private:
    SimWorld world_;
    SimKeepAwake keepAwake_{world_};
};

class LinuxKeepAwakeWorld final : public KeepAwakeWorld {
public:
    std::optional<std::string> unavailable() const override { return bus_.unavailable(); }
    KeepAwake& keepAwake() override { return keepAwake_; }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }
    // Either a screen-saver cookie or one of our logind "block" inhibitors counts as keeping the
    // display awake.
    bool keptAwake() override { return !screenSaver_.heldCookies().empty() || !logind_.ours("block").empty(); }
    void refuseHolds() override {
        // Both services refuse, so neither way can succeed.
        screenSaver_.refuseInhibit();
        logind_.refuseInhibitors();
    }

private:
    // Members are built in declaration order, so the bus exists before the fakes and connections
    // that use it.
    PrivateBus bus_;
    FakeLogind logind_{bus_};
    FakeScreenSaver screenSaver_{bus_};
    LogLines log_;
    // Two connections to the one bus, as in the idle-time rig, playing two buses.
    DBusKeepAwake keepAwake_{bus_.connect(), bus_.connect(), log_};
};

std::unique_ptr<KeepAwakeWorld> makeSim() { return std::make_unique<SimKeepAwakeWorld>(); }
std::unique_ptr<KeepAwakeWorld> makeLinux() { return std::make_unique<LinuxKeepAwakeWorld>(); }

class KeepAwakeContract : public WorldContractTest<KeepAwakeWorld> {
protected:
    // Taken once, when the fixture is built, from the world the contract test made.
    KeepAwake& keepAwake = world->keepAwake();
};

TEST_P(KeepAwakeContract, AHoldKeepsTheDisplayAwakeUntilReleased) {
    std::optional<bool> taken;
    const auto token = keepAwake.hold("Velmorand is paused", [&](bool answer) { taken = answer; });
    // A hold yields a token distinct from the default one, even before the desktop answers.
    EXPECT_NE(token, KeepAwakeToken{});
    EXPECT_FALSE(taken.has_value());  // posted, not given inside the call
    ASSERT_TRUE(world->runUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken, true);
    EXPECT_TRUE(world->keptAwake());
    keepAwake.release(token);
    EXPECT_TRUE(world->runUntil([&] { return !world->keptAwake(); }));
    keepAwake.release(token);  // twice is harmless
}

TEST_P(KeepAwakeContract, AHoldReleasedBeforeTheAnswerIsGivenBackAndNeverReported) {
    bool firstReported = false;
    const auto first = keepAwake.hold("first", [&](bool) { firstReported = true; });
    // Released before its answer arrives, so its callback must never run.
    keepAwake.release(first);
    // The desktop answers in order, so once the second is answered the first was too.
    std::optional<bool> taken;
    const auto second = keepAwake.hold("second", [&](bool answer) { taken = answer; });
    // Each hold gets a token of its own.
    EXPECT_NE(second, first);
    ASSERT_TRUE(world->runUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken, true);
    keepAwake.release(second);
    EXPECT_TRUE(world->runUntil([&] { return !world->keptAwake(); }));
    // Checked only after the second answer, since the desktop answers in order.
    EXPECT_FALSE(firstReported);
}

TEST_P(KeepAwakeContract, ARefusedHoldIsReportedAndKeepsNothingAwake) {
    world->refuseHolds();
    std::optional<bool> taken;
    const auto token = keepAwake.hold("Velmorand is paused", [&](bool answer) { taken = answer; });
    ASSERT_TRUE(world->runUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken, false);
    EXPECT_FALSE(world->keptAwake());
    // Releasing a refused hold is still allowed.
    keepAwake.release(token);
}

INSTANTIATE_FOR_SIM_AND_LINUX(KeepAwakeContract, makeSim, makeLinux);

}  // namespace
