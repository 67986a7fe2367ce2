/*
 * Checks PolledIdleTime against a scripted idle source in the simulated world: HeldSource keeps
 * each ask's callback until the test answers it, so a test controls when answers land relative to
 * virtual time. The tests show that the reported idle time is the last good answer plus the time
 * since, that a new ask waits until the previous one is answered, that a bad answer makes the time
 * unknown until a good one, and that an answer after the object is gone is dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "Platform/linux/PolledIdleTime.hpp"
#include "Platform/sim/SimWorld.hpp"

using namespace Velmorand;
using VelmorandCore::Seconds;

namespace {

// A source that answers only when the test says so.
struct HeldSource {
    // Callbacks of asks not yet answered, oldest first.
    std::vector<std::function<void(IdleAnswer)>> waiting;
    int asked = 0;

    IdleAsk ask() {
        return [this](std::function<void(IdleAnswer)> done) {
            ++asked;
            waiting.push_back(std::move(done));
        };
    }
    // Answers the oldest ask first; at least one ask must be waiting.
    void answer(IdleAnswer answer) {
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(answer);
    }
};

IdleAnswer idleFor(double seconds) { return {true, Seconds(seconds)}; }

}  // namespace

TEST(PolledIdleTime, TheLastAnswerGrowsWithUptimeAndAsksNeverOverlap) {
    SimWorld world;
    HeldSource source;
    // The last argument is the answer used until the source first replies.
    PolledIdleTime idle(world.loop(), world.clock(), source.ask(), idleFor(4.2));
    EXPECT_EQ(idle.secondsSinceInput(), Seconds(4.2));
    world.runFor(Seconds(3.5));
    // The initial 4.2 seconds plus the 3.5 seconds run: 7.7.
    EXPECT_EQ(idle.secondsSinceInput(), Seconds(7.7));
    EXPECT_EQ(source.asked, 1);  // the first asking is still out
    source.answer(idleFor(0.5));
    EXPECT_EQ(idle.secondsSinceInput(), Seconds(0.5));
    world.runFor(Seconds(1));
    // Once answered, polling resumes, and a second ask goes out within the next second.
    EXPECT_EQ(source.asked, 2);
    // The answer of 0.5, given at 3.5 seconds, plus one second run gives 1.5.
    EXPECT_EQ(idle.secondsSinceInput(), Seconds(1.5));
}

TEST(PolledIdleTime, AnUnreachedSourceOrABadAnswerIsUnknownUntilTheNextGoodOne) {
    // Unreached source, no idle value, negative, NaN and infinite idle times.
    const IdleAnswer bad[] = {
        {false, Seconds(3)},
        {true, std::nullopt},
        {true, Seconds(-1)},
        {true, Seconds(std::numeric_limits<double>::quiet_NaN())},
        {true, Seconds(std::numeric_limits<double>::infinity())},
    };
    for (const auto& answer : bad) {
        // -999 labels the answer that holds no idle value.
        SCOPED_TRACE(answer.idle ? answer.idle->count() : -999);
        SimWorld world;
        HeldSource source;
        PolledIdleTime idle(world.loop(), world.clock(), source.ask(), idleFor(2));
        world.runFor(Seconds(1));
        source.answer(answer);
        EXPECT_EQ(idle.secondsSinceInput(), std::nullopt);
        world.runFor(Seconds(1));
        source.answer(idleFor(2));
        EXPECT_EQ(idle.secondsSinceInput(), Seconds(2));
    }
    SimWorld world;
    HeldSource source;
    // With no initial answer the time is unknown from the start.
    PolledIdleTime idle(world.loop(), world.clock(), source.ask(), {});
    EXPECT_EQ(idle.secondsSinceInput(), std::nullopt);
}

TEST(PolledIdleTime, AnAnswerAfterItWentAwayIsDropped) {
    SimWorld world;
    HeldSource source;
    {
        PolledIdleTime idle(world.loop(), world.clock(), source.ask(), idleFor(1));
        world.runFor(Seconds(1));
    }
    // The ask left open when the object went away is answered now; nothing may reach the destroyed
    // object, and no further ask follows.
    source.answer(idleFor(2));
    world.runFor(Seconds(3));
    EXPECT_EQ(source.asked, 1);
}
