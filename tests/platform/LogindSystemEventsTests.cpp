/*
 * Tests LogindSystemEvents against a fake logind on a private D-Bus, running the Qt main loop
 * until each expected effect appears. The fixture builds the events object, records every event a
 * subscriber sees and counts calls to the exit callback. SetUp waits until the object holds
 * exactly one delay inhibitor. Tests then fire PrepareForSleep or PrepareForShutdown from the fake
 * and take or release SleepHold objects from handlers. They check that the inhibitor is let go or
 * taken again, that the exit callback runs once, and which log lines appear.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/linux/LogindSystemEvents.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakePowerServices.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace std::chrono_literals;

namespace {

// The one delay inhibitor the object under test should hold, compared whole against the fake's
// list of ours.
const Inhibitor ourDelay{"sleep:shutdown", "Velmorand",
                         "Velmorand tells your phone before the computer sleeps or shuts down", "delay"};

class LogindSystemEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a private bus the test is skipped with the reason instead of failing.
        if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
        start();
        // The inhibitor is taken asynchronously, so the loop runs until the fake reports one
        // before the list is compared.
        ASSERT_TRUE(runQtUntil([&] { return !logind.ours("delay").empty(); }));
        EXPECT_EQ(logind.ours("delay"), std::vector{ourDelay});
    }

    void start() {
        // Builds a fresh events object on a new connection. The exit callback only counts, so a
        // test can check that the app ends exactly once.
        events = std::make_unique<LogindSystemEvents>(bus.connect(), loop, log, [&] { ++exits; });
        // Kept as a member so events keep reaching seen for as long as the fixture lives.
        subscription = events->subscribe([&](SystemEvent event) { seen.push_back(event); });
    }
    // Runs the loop until the event has been recorded at least once; false means runQtUntil gave
    // up waiting.
    bool saw(SystemEvent event) {
        return runQtUntil([&] { return std::find(seen.begin(), seen.end(), event) != seen.end(); });
    }
    bool inhibitorGone() {
        return runQtUntil([&] { return logind.ours("delay").empty(); });
    }
    bool inhibitorBack() {
        // Exactly one, so a second inhibitor taken on top would not pass as the one coming back.
        return runQtUntil([&] { return logind.ours("delay").size() == 1; });
    }

    PrivateBus bus;
    FakeLogind logind{bus};
    QtMainLoop loop;
    LogLines log;
    std::vector<SystemEvent> seen;
    int exits = 0;
    std::unique_ptr<LogindSystemEvents> events;
    // Declared after events, so it is destroyed first and does not outlive the object it
    // subscribed to.
    VelmorandCore::Subscription subscription;
};

TEST_F(LogindSystemEventsTest, TheDelayInhibitorLastsWhileAHandlerHoldsTheSleepAndComesBackBeforeDidWake) {
    std::optional<SleepHold> hold;
    const auto holding = events->subscribe([&](SystemEvent event) {
        // Taking the hold inside the willSleep handler is what keeps the inhibitor held through
        // the 300 ms wait below.
        if (event == SystemEvent::willSleep) hold = events->holdSleep();
    });
    logind.prepareForSleep(true);
    ASSERT_TRUE(saw(SystemEvent::willSleep));
    // The hold is still alive, so the inhibitor must not be let go just because the handlers have
    // returned.
    runQtFor(300ms);
    EXPECT_EQ(logind.ours("delay"), std::vector{ourDelay});
    // Dropping the last hold is what lets the inhibitor go and the sleep proceed.
    hold.reset();
    ASSERT_TRUE(inhibitorGone());
    EXPECT_FALSE(log.has("Sleep holds ran out"));  // ended by the release, not the limit

    logind.prepareForSleep(false);
    ASSERT_TRUE(saw(SystemEvent::didWake));
    EXPECT_EQ(logind.ours("delay"), std::vector{ourDelay});  // taken again before did wake
    EXPECT_EQ(seen, (std::vector{SystemEvent::willSleep, SystemEvent::didWake}));
}

TEST_F(LogindSystemEventsTest, AStuckHoldRunsOutAndCountsForNoLaterSleep) {
    std::optional<SleepHold> stuck;
    std::optional<SleepHold> fresh;
    const auto holding = events->subscribe([&](SystemEvent event) {
        if (event != SystemEvent::willSleep) return;
        (stuck ? fresh : stuck) = events->holdSleep();
    });
    logind.prepareForSleep(true);
    ASSERT_TRUE(inhibitorGone());
    EXPECT_TRUE(log.has("Sleep holds ran out"));
    logind.prepareForSleep(false);
    ASSERT_TRUE(saw(SystemEvent::didWake));
    ASSERT_TRUE(inhibitorBack());

    logind.prepareForSleep(true);
    ASSERT_TRUE(runQtUntil([&] { return fresh.has_value(); }));
    stuck.reset();  // lapsed: it must not end the fresh one's wait
    runQtFor(300ms);
    EXPECT_EQ(logind.ours("delay"), std::vector{ourDelay});
    fresh.reset();
    ASSERT_TRUE(inhibitorGone());
    // Only the first sleep ran out; the second ended through fresh's release.
    EXPECT_EQ(std::count(log.texts.begin(), log.texts.end(), "Sleep holds ran out"), 1);
}

TEST_F(LogindSystemEventsTest, ACalledOffShutdownTakesTheInhibitorAgain) {
    // No handler takes a hold here, so the inhibitor is let go once willPowerOff has been
    // delivered.
    logind.prepareForShutdown(true);
    ASSERT_TRUE(saw(SystemEvent::willPowerOff));
    ASSERT_TRUE(inhibitorGone());
    // False means the shutdown was called off. The delay is taken again for a later one, and no
    // event is emitted for it.
    logind.prepareForShutdown(false);
    EXPECT_TRUE(inhibitorBack());
    EXPECT_EQ(seen, std::vector{SystemEvent::willPowerOff});
}

TEST_F(LogindSystemEventsTest, EachTerminationSignalAndTheQuitCallEndTheAppOnce) {
    struct Case {
        int signal;  // 0: the app's own quit
        const char* logged;
    };
    for (const auto& c : {Case{SIGTERM, "Quitting: SIGTERM"}, Case{SIGINT, "Quitting: SIGINT"},
                          Case{SIGHUP, "Quitting: SIGHUP"}, Case{0, "Quitting: asked to quit"}}) {
        SCOPED_TRACE(c.logged);
        // The previous case's object is destroyed before start() builds the next one on the same
        // bus.
        events.reset();
        seen.clear();
        exits = 0;
        start();
        // A nonzero signal is raised at this process, which the events object turns into a quit;
        // zero calls quit() directly.
        const auto end = [&] { c.signal ? (void)::raise(c.signal) : events->quit(); };
        end();
        EXPECT_TRUE(seen.empty());  // not inside the call
        ASSERT_TRUE(runQtUntil([&] { return exits > 0; }));
        // Ending a second time after the exit must neither call the exit callback again nor emit
        // another willTerminate.
        end();
        runQtFor(100ms);
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(seen, std::vector{SystemEvent::willTerminate});
        EXPECT_TRUE(log.has(c.logged));
    }
}

TEST_F(LogindSystemEventsTest, AWakeDuringTheQuitEndsTheAppOnlyOnceItsHoldsEnd) {
    std::optional<SleepHold> sleeping;
    std::optional<SleepHold> quitting;
    const auto holding = events->subscribe([&](SystemEvent event) {
        if (event == SystemEvent::willSleep) sleeping = events->holdSleep();
        if (event == SystemEvent::willTerminate) quitting = events->holdSleep();
    });
    logind.prepareForSleep(true);
    ASSERT_TRUE(saw(SystemEvent::willSleep));
    // The quit arrives while the willSleep hold is still alive.
    events->quit();
    ASSERT_TRUE(saw(SystemEvent::willTerminate));
    logind.prepareForSleep(false);  // the sleep was called off
    ASSERT_TRUE(saw(SystemEvent::didWake));
    // Neither hold has been released, so the exit must not have run.
    runQtFor(300ms);
    EXPECT_EQ(exits, 0);
    // The sleep's handler may still be at work too: the quit waits for both.
    quitting.reset();
    runQtFor(300ms);
    EXPECT_EQ(exits, 0);
    // Only after the last hold goes does the exit run. Because it ended by release, no limit
    // message is logged.
    sleeping.reset();
    ASSERT_TRUE(runQtUntil([&] { return exits > 0; }));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(log.has("Sleep holds ran out"));
}

// Without the fake logind on the bus, the object logs that it cannot delay sleep and shutdown, yet
// quit() still reaches the exit callback.
TEST(LogindSystemEvents, WithoutLogindItSaysWhyAndStillQuits) {
    PrivateBus bus;
    if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
    QtMainLoop loop;
    LogLines log;
    int exits = 0;
    LogindSystemEvents events(bus.connect(), loop, log, [&] { ++exits; });
    ASSERT_TRUE(runQtUntil([&] { return log.has("logind will not wait for us before sleep and shutdown"); }));
    events.quit();
    EXPECT_TRUE(runQtUntil([&] { return exits == 1; }));
}

}  // namespace
