/*
 * Checks, on each backend, that the clock's uptime, continuous and wall readings all advance while
 * the event loop runs, and that the reported boot time matches the wall clock minus the continuous
 * clock. Both tests share one fixture whose clock comes from the harness.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

class ClockContract : public ContractTest {
protected:
    // Bound once per fixture, so every reading in a test comes from the same backend's clock.
    Clock& clock = harness->clock();
};

TEST_P(ClockContract, ClocksMoveOnWithTheLoop) {
    const auto uptime = clock.uptime();
    const auto continuous = clock.continuous();
    const auto wall = clock.wall();
    bool fired = false;
    // A 20 ms uptime timer makes the loop run for a known stretch, which each clock must then
    // show.
    harness->loop().after(TimerClock::uptime, Seconds(0.02), [&] { fired = true; });
    ASSERT_TRUE(harness->runUntil([&] { return fired; }));
    EXPECT_GE(clock.uptime() - uptime, Seconds(0.02));
    EXPECT_GE(clock.continuous() - continuous, Seconds(0.02));
    // The wall clock can only be checked for having moved forward, not by how much.
    EXPECT_GT(clock.wall(), wall);
}

TEST_P(ClockContract, BootTimeIsTheWallClockLessTheContinuousClock) {
    const auto boot = clock.bootTime();
    ASSERT_TRUE(boot);
    const auto uptime = clock.uptime();  // first: it never runs ahead of the continuous clock
    const auto sinceBoot = clock.continuous().time_since_epoch();
    // The kernel gives the boot time in whole seconds.
    EXPECT_NEAR((clock.wall() - *boot).count(), sinceBoot.count(), 2.0);
    EXPECT_GE(sinceBoot, uptime.time_since_epoch());
}

INSTANTIATE_FOR_BOTH_BACKENDS(ClockContract);
