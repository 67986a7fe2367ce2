/*
 * Contract tests that run on both main-loop backends through a parameterized harness. They check
 * that posted tasks and timers run later and in order, and that cancelling, repeating and
 * background work behave the same on either backend. Each test appends task names to ran, drives
 * the loop through the harness until enough have run, then compares the whole order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

class MainLoopContract : public ContractTest {
protected:
    // Taken from the harness, so every instantiated backend is exercised by the same test bodies.
    MainLoop& loop = harness->loop();
    std::vector<std::string> ran;
    // Returns a task that appends what to ran. What is captured by value, so the task stays valid
    // after note returns.
    auto note(std::string what) {
        return [this, what] { ran.push_back(what); };
    }
    bool ranCount(std::size_t count) {
        // Waits for at least count entries. More may still arrive, so tests compare whole vectors
        // afterwards.
        return harness->runUntil([&] { return ran.size() >= count; });
    }
};

TEST_P(MainLoopContract, PostedTasksRunLaterInOrder) {
    loop.post(note("a"));
    loop.post([this] {
        ran.push_back("b");
        // Posted from inside a running task, d goes behind c, which was already queued.
        loop.post(note("d"));
        EXPECT_EQ(ran.size(), 2u);  // not inside post
    });
    loop.post(note("c"));
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(ranCount(4));
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_P(MainLoopContract, TimersRunInDeadlineOrderOnEachClock) {
    // Set latest first, and far enough apart that a slow machine between two calls cannot swap them.
    loop.after(TimerClock::uptime, Seconds(0.3), note("uptime 300 ms"));
    loop.after(TimerClock::continuous, Seconds(0.2), note("continuous 200 ms"));
    loop.after(TimerClock::uptime, Seconds(0.1), note("uptime 100 ms"));
    loop.after(TimerClock::uptime, Seconds(0), note("uptime now"));
    // A negative delay is already due, like zero, so both of the first two entries come from these
    // two timers.
    loop.after(TimerClock::continuous, Seconds(-5), note("continuous past"));
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(ranCount(5));
    // Both were due at once; which of the two clocks comes first is not fixed.
    EXPECT_TRUE(ran[0] == "uptime now" || ran[1] == "uptime now");
    EXPECT_EQ(std::vector(ran.begin() + 2, ran.end()),
              (std::vector<std::string>{"uptime 100 ms", "continuous 200 ms", "uptime 300 ms"}));
}

TEST_P(MainLoopContract, EqualDelaysKeepSchedulingOrder) {
    // All four have the same deadline, so only the scheduling order can decide the run order.
    for (const auto* name : {"1", "2", "3", "4"}) loop.after(TimerClock::uptime, Seconds(0.01), note(name));
    ASSERT_TRUE(ranCount(4));
    EXPECT_EQ(ran, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_P(MainLoopContract, ACancelledTimerNeverRunsEvenWhenDue) {
    TimerId second{};
    loop.after(TimerClock::uptime, Seconds(0.01), [&] {
        ran.push_back("first");
        // Both timers are due at the same instant; cancelling second from inside first must still
        // keep it from running in that turn.
        loop.cancel(second);
    });
    second = loop.after(TimerClock::uptime, Seconds(0.01), note("second"));
    const auto third = loop.after(TimerClock::continuous, Seconds(0.01), note("third"));
    loop.cancel(third);
    loop.cancel(TimerId{987654});  // unknown: ignored
    // A later timer whose run shows the loop went on past the cancelled ones.
    loop.after(TimerClock::uptime, Seconds(0.05), note("last"));
    ASSERT_TRUE(ranCount(2));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "last"}));
}

TEST_P(MainLoopContract, RepeatsUntilCancelledFromInside) {
    int count = 0;
    TimerId timer{};
    // The id is assigned before the first run, so the callback can cancel its own timer on the
    // third run.
    timer = loop.every(TimerClock::uptime, Seconds(0.01), [&] {
        if (++count == 3) loop.cancel(timer);
    });
    ASSERT_TRUE(harness->runUntil([&] { return count >= 3; }));
    // This later one-shot timer gives the repeat time to fire again if the cancel had not held.
    loop.after(TimerClock::uptime, Seconds(0.05), note("later"));
    ASSERT_TRUE(ranCount(1));
    EXPECT_EQ(count, 3);
}

TEST_P(MainLoopContract, AnOverdueRepeatRunsOnceThenAPeriodLater) {
    for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) {
        int count = 0;
        const auto timer = loop.every(clock, Seconds(0.1), [&] { ++count; });
        // Blocks the loop for several periods. The repeat must then run once, not once per missed
        // period.
        harness->stall(Seconds(0.35));  // three periods missed
        ASSERT_TRUE(harness->runUntil([&] { return count >= 1; }));
        // Running everything now due shows that no catch-up run is still pending.
        harness->runDue();
        EXPECT_EQ(count, 1) << VelmorandCore::toText(clock);
        ASSERT_TRUE(harness->runUntil([&] { return count >= 2; }));
        loop.cancel(timer);
    }
}

TEST_P(MainLoopContract, BackgroundWorkHandsItsResultToTheLoop) {
    const auto mainThread = std::this_thread::get_id();
    std::optional<int> result;
    // The work runs off the loop, while its result callback must come back on the main thread.
    runInBackground(
        loop, [] { return 6 * 7; },
        [&](int value) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            result = value;
        });
    // The result never arrives inside the call.
    EXPECT_FALSE(result);
    ASSERT_TRUE(harness->runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 42);
}

INSTANTIATE_FOR_BOTH_BACKENDS(MainLoopContract);
