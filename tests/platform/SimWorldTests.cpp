#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimWorld.hpp"

using namespace Velmorand;
using VelmorandCore::Seconds;

namespace {

double uptimeOf(SimWorld& world) { return world.clock().uptime().time_since_epoch().count(); }
double continuousOf(SimWorld& world) { return world.clock().continuous().time_since_epoch().count(); }

}  // namespace

TEST(SimWorld, SleepStopsUptimeTimersAndRunsDueContinuousOnesAtTheWake) {
    SimWorld world;
    std::vector<std::string> ran;
    const auto stamp = [&](std::string what) {
        return [&world, &ran, what] {
            ran.push_back(what + " c" + std::to_string(continuousOf(world)).substr(0, 4) + " u" +
                          std::to_string(uptimeOf(world)).substr(0, 3));
        };
    };
    world.loop().after(TimerClock::uptime, Seconds(1), stamp("uptime"));
    world.loop().after(TimerClock::continuous, Seconds(1), stamp("continuous"));
    const auto subscription = world.systemEvents().subscribe(
        [&](SystemEvent event) { ran.push_back(std::string(VelmorandCore::toText(event))); });
    world.runFor(Seconds(0.5));
    const auto wallBefore = world.clock().wall();
    world.sleepFor(Seconds(10));
    EXPECT_EQ(world.clock().wall() - wallBefore, Seconds(10));
    world.runFor(Seconds(1));
    EXPECT_EQ(ran, (std::vector<std::string>{"will sleep", "continuous c10.5 u0.5", "did wake", "uptime c11.0 u1.0"}));
}

TEST(SimWorld, AContinuousRepeatOverdueAfterSleepRunsOnceThenAPeriodLater) {
    SimWorld world;
    std::vector<double> runs;
    world.loop().every(TimerClock::continuous, Seconds(1), [&] { runs.push_back(continuousOf(world)); });
    world.runFor(Seconds(1.5));
    world.sleepFor(Seconds(60));
    world.runFor(Seconds(1.2));
    EXPECT_EQ(runs, (std::vector<double>{1, 61.5, 62.5}));
}

TEST(SimWorld, SleepWaitsForHoldsAtMostThreeSeconds) {
    SimWorld world;
    std::optional<SleepHold> quick;
    std::optional<SleepHold> stuck;
    const auto subscription = world.systemEvents().subscribe([&](SystemEvent event) {
        if (event != SystemEvent::willSleep) return;
        quick = world.systemEvents().holdSleep();
        world.loop().after(TimerClock::uptime, Seconds(1), [&] { quick.reset(); });
    });
    world.sleepFor(Seconds(5));
    EXPECT_EQ(uptimeOf(world), 1);  // the hold kept the loop going for a second
    EXPECT_EQ(continuousOf(world), 6);

    stuck = world.systemEvents().holdSleep();
    world.sleepFor(Seconds(5));
    EXPECT_EQ(uptimeOf(world), 4);  // the stuck hold ran out after 3 s
    EXPECT_EQ(continuousOf(world), 14);
    stuck.reset();  // a lapsed hold does not hold the next sleep
    quick.reset();
    EXPECT_NE(world.transcriptText().find("sleep holds ran out"), std::string::npos);
}

TEST(SimWorld, OtherEventsArePostedToSubscribers) {
    SimWorld world;
    std::vector<SystemEvent> seen;
    auto subscription = world.systemEvents().subscribe([&](SystemEvent event) { seen.push_back(event); });
    world.announce(SystemEvent::becameActive);
    world.announce(SystemEvent::willPowerOff);
    subscription.cancel();
    world.announce(SystemEvent::willTerminate);
    EXPECT_EQ(seen, (std::vector{SystemEvent::becameActive, SystemEvent::willPowerOff}));
}

TEST(SimWorld, TheWallClockStepsAloneAlsoBackwards) {
    SimWorld world;
    world.runFor(Seconds(10));
    const auto wall = world.clock().wall();
    world.stepWallClock(Seconds(-3600));
    EXPECT_EQ(world.clock().wall(), wall - Seconds(3600));
    EXPECT_EQ(uptimeOf(world), 10);
    EXPECT_EQ(continuousOf(world), 10);
    EXPECT_EQ(world.clock().bootTime(), world.clock().wall() - Seconds(10));
}

TEST(SimWorld, TimersOfBothClocksDueTogetherRunInSchedulingOrder) {
    SimWorld world;
    std::vector<int> ran;
    world.loop().after(TimerClock::continuous, Seconds(2), [&] { ran.push_back(1); });
    world.loop().after(TimerClock::uptime, Seconds(2), [&] { ran.push_back(2); });
    world.loop().after(TimerClock::continuous, Seconds(2), [&] { ran.push_back(3); });
    world.loop().after(TimerClock::uptime, Seconds(1), [&] { ran.push_back(0); });
    world.runFor(Seconds(2));
    EXPECT_EQ(ran, (std::vector{0, 1, 2, 3}));
}

TEST(SimWorld, ALoopThatSpinsAtOneInstantFailsInsteadOfHanging) {
    SimWorld world;
    std::function<void()> again = [&] { world.loop().post(again); };
    world.loop().post(again);
    EXPECT_THROW(world.runFor(Seconds(1)), std::runtime_error);
}

TEST(SimWorld, TheSameSeedGivesTheSameTranscriptAndDraws) {
    const auto day = [](std::uint64_t seed) {
        SimWorld world(seed);
        std::vector<std::int64_t> draws;
        auto store = world.openKeyValueStore();
        world.loop().every(TimerClock::uptime, Seconds(60), [&] {
            draws.push_back(world.random().uniform(1, 60000));
            world.log().info("velmorand", "test", "draw " + std::to_string(draws.back()) + "\nforged line");
            VelmorandCore::setText(*store, "last", std::to_string(draws.back()));
            (void)world.files().append("draws.txt", std::to_string(draws.back()) + "\n");
        });
        world.runFor(Seconds(600));
        world.sleepFor(Seconds(300));
        world.runFor(Seconds(120));
        return std::pair(world.transcriptText(), draws);
    };
    const auto [text, draws] = day(7);
    EXPECT_EQ(day(7), std::pair(text, draws));
    EXPECT_NE(day(8).second, draws);
    EXPECT_EQ(draws.size(), 12u);
    EXPECT_EQ(text.find("\nforged line"), std::string::npos);
    EXPECT_NE(text.find("log velmorand/test: draw " + std::to_string(draws[0]) + " forged line"), std::string::npos);
}

TEST(SimWorld, FailedFilesAndLoginItemsShowInTheTranscript) {
    SimWorld world;
    world.failFiles(SystemError::fromErrno(ENOSPC));
    EXPECT_EQ(world.files().append("a.log", "x")->text, "No space left on device");
    world.failFiles(std::nullopt);
    EXPECT_FALSE(world.files().append("a.log", "x"));
    world.failLoginItem(SystemError::fromErrno(EACCES));
    EXPECT_TRUE(world.loginItem().enable());
    EXPECT_EQ(world.transcript().at(0),
              "0.000 (up 0.000) files: append a.log (1 bytes) failed: No space left on device");
    EXPECT_EQ(world.transcript().at(1), "0.000 (up 0.000) files: append a.log (1 bytes)");
    EXPECT_EQ(world.transcript().at(2), "0.000 (up 0.000) login item: enable failed: Permission denied");
}

TEST(SimKeepAwake, AnAnswerDueAfterItHasGoneIsDropped) {
    SimWorld world;
    std::optional<SimKeepAwake> keepAwake(std::in_place, world);
    bool reported = false;
    (void)keepAwake->hold("Velmorand is paused", [&](bool) { reported = true; });
    keepAwake.reset();
    world.runDue();
    EXPECT_FALSE(reported);
}
