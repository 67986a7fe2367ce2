/*
 * Runs one contract for the idle time against each backend: the simulated session and the Linux
 * backend. Each test builds a world through the factory parameter, skips when the world cannot run
 * here, waits for `settle`, then drives the desktop's last input and polls `secondsSinceInput`
 * with `runUntil`.
 */
#include <gtest/gtest.h>

#include "common/MissingFake.hpp"
#include "platform/IdleTimeWorld.hpp"
#include "platform/PortWorld.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

class IdleTimeContract : public ::testing::TestWithParam<IdleTimeWorldFactory> {
protected:
    // A world of this test's backend; the test skips when it cannot run here.
    IdleTimeWorld& start(bool desktopTells) {
        // Replaces any earlier world; the fixture owns it for the length of the test.
        world_ = GetParam()(desktopTells);
        return *world_;
    }

private:
    std::unique_ptr<IdleTimeWorld> world_;
};

TEST_P(IdleTimeContract, ReportsTheDesktopsIdleTimeGrowingUntilTheNextInput) {
    auto& world = start(true);
    if (world.unavailable()) SKIP_WITHOUT_FAKE() << *world.unavailable();
    ASSERT_TRUE(world.settle());
    const auto idle = [&] { return world.idleTime().secondsSinceInput(); };
    world.inputAgo(Seconds(4.2));
    // An empty optional compares below any value, so this waits until the idle time is known and
    // at least 4.2 s.
    ASSERT_TRUE(world.runUntil([&] { return idle() >= Seconds(4.2); }));
    const auto first = *idle();
    // A reading of 42 s or more, ten times what was set, points to a unit slip.
    EXPECT_LT(first, Seconds(42)) << "read in the wrong unit";
    // The idle time must grow by itself while no input comes.
    ASSERT_TRUE(world.runUntil([&] { return idle() > first; }));
    world.inputAgo(Seconds(0));
    // New input must bring the idle time below the first reading.
    ASSERT_TRUE(world.runUntil([&] {
        const auto now = idle();
        return now && *now < first;
    }));
    EXPECT_GE(*idle(), Seconds(0));
}

TEST_P(IdleTimeContract, UnknownIsNone) {
    auto& world = start(false);
    if (world.unavailable()) SKIP_WITHOUT_FAKE() << *world.unavailable();
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.idleTime().secondsSinceInput(), std::nullopt);
}

TEST_P(IdleTimeContract, ADesktopThatStopsTellingGivesNone) {
    auto& world = start(true);
    if (world.unavailable()) SKIP_WITHOUT_FAKE() << *world.unavailable();
    ASSERT_TRUE(world.settle());
    world.inputAgo(Seconds(30));
    // Waits until the 30 s of idle time is known before the desktop stops telling it.
    ASSERT_TRUE(world.runUntil([&] { return world.idleTime().secondsSinceInput() >= Seconds(30); }));
    world.desktopForgets();
    ASSERT_TRUE(world.runUntil([&] { return !world.idleTime().secondsSinceInput(); }));
}

INSTANTIATE_FOR_SIM_AND_LINUX(IdleTimeContract, makeSimIdleTimeWorld, makeLinuxIdleTimeWorld);
