#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/LogindSystemEvents.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "platform/FakePowerServices.hpp"
#include "platform/PortWorld.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

namespace {

// The computer around a SystemEvents backend, as the suite drives it. What happens goes to
// `timeline` in order: the suite's own notes and the world's ("asleep", "powering off", "exit").
class SystemEventsWorld {
public:
    virtual ~SystemEventsWorld() = default;
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    virtual SystemEvents& events() = 0;
    virtual MainLoop& loop() = 0;
    // Runs the loop until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // Announces a sleep, goes to sleep once nothing holds it back, then wakes.
    virtual void sleep() = 0;
    // Announces a power-off and notes "powering off" once nothing holds it back.
    virtual void powerOff() = 0;
    // The user ends the app from outside, as with SIGTERM; the app's exit notes "exit".
    virtual void terminate() = 0;
    // The user brings the app forward.
    virtual void activate() = 0;

    std::vector<std::string> timeline;
};

class SimSystemEventsWorld final : public SystemEventsWorld {
public:
    SystemEvents& events() override { return world_.systemEvents(); }
    MainLoop& loop() override { return world_.loop(); }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    void sleep() override {
        // The simulated sleep runs in one call; a continuous timer that falls due while asleep
        // (every hold has run out by then) notes it.
        world_.loop().after(TimerClock::continuous, longestSleepHold + Seconds(1),
                            [this] { timeline.push_back("asleep"); });
        world_.sleepFor(Seconds(10));
    }
    void powerOff() override {
        world_.announce(SystemEvent::willPowerOff);
        timeline.push_back("powering off");
    }
    void terminate() override {
        world_.announce(SystemEvent::willTerminate);
        timeline.push_back("exit");
    }
    void activate() override { world_.announce(SystemEvent::becameActive); }

private:
    SimWorld world_;
};

// logind's part played by dbusmock: it sleeps or powers off once our delay inhibitor is gone.
class LinuxSystemEventsWorld final : public SystemEventsWorld {
public:
    LinuxSystemEventsWorld() {
        if (unavailable()) return;
        events_ = std::make_unique<LogindSystemEvents>(bus_.connect(), loop_, log_, [this] { note("exit"); });
        runUntil([this] { return inhibitorHeld(); });
    }
    std::optional<std::string> unavailable() const override { return bus_.unavailable(); }
    SystemEvents& events() override { return *events_; }
    MainLoop& loop() override { return loop_; }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }
    void sleep() override {
        logind_.prepareForSleep(true);
        if (runUntil([this] { return !inhibitorHeld(); })) note("asleep");
        logind_.prepareForSleep(false);
    }
    void powerOff() override {
        logind_.prepareForShutdown(true);
        if (runUntil([this] { return !inhibitorHeld(); })) note("powering off");
    }
    void terminate() override { ::raise(SIGTERM); }
    void activate() override { events_->becameActive(); }

private:
    bool inhibitorHeld() { return !logind_.ours("delay").empty(); }
    // A wait that ended by its limit, not by the holds' release, shows in the timeline.
    void note(const std::string& entry) {
        if (log_.has("Sleep holds ran out")) timeline.push_back("holds ran out");
        timeline.push_back(entry);
    }

    PrivateBus bus_;
    FakeLogind logind_{bus_};
    QtMainLoop loop_;
    LogLines log_;
    std::unique_ptr<LogindSystemEvents> events_;  // last: it blocks the termination signals
};

std::unique_ptr<SystemEventsWorld> makeSim() { return std::make_unique<SimSystemEventsWorld>(); }
std::unique_ptr<SystemEventsWorld> makeLinux() { return std::make_unique<LinuxSystemEventsWorld>(); }

class SystemEventsContract : public WorldContractTest<SystemEventsWorld> {
protected:
    // Notes each event; on `holdOn` takes a hold per span and ends each after its span.
    VelmorandCore::Subscription noteEvents(SystemEvent holdOn, std::vector<double> holdSpans) {
        return world->events().subscribe([this, holdOn, holdSpans](SystemEvent event) {
            world->timeline.emplace_back(VelmorandCore::toText(event));
            if (event != holdOn) return;
            for (std::size_t index = 0; index < holdSpans.size(); ++index) {
                auto hold = std::make_shared<SleepHold>(world->events().holdSleep());
                world->loop().after(TimerClock::uptime, Seconds(holdSpans[index]), [this, hold, index] {
                    world->timeline.push_back("hold " + std::to_string(index + 1) + " ended");
                    hold->release();
                });
            }
        });
    }
    bool saw(const std::string& entry) {
        return world->runUntil(
            [&] { return std::find(world->timeline.begin(), world->timeline.end(), entry) != world->timeline.end(); });
    }
};

TEST_P(SystemEventsContract, SleepWaitsForEveryHoldAndDidWakeFollows) {
    const auto subscription = noteEvents(SystemEvent::willSleep, {0.1, 0.3});
    world->sleep();
    ASSERT_TRUE(saw("did wake"));
    EXPECT_EQ(world->timeline,
              (std::vector<std::string>{"will sleep", "hold 1 ended", "hold 2 ended", "asleep", "did wake"}));
}

TEST_P(SystemEventsContract, PowerOffWaitsForAHold) {
    const auto subscription = noteEvents(SystemEvent::willPowerOff, {0.2});
    world->powerOff();
    ASSERT_TRUE(saw("powering off"));
    EXPECT_EQ(world->timeline, (std::vector<std::string>{"will power off", "hold 1 ended", "powering off"}));
}

TEST_P(SystemEventsContract, TerminationWaitsForAHoldThenExits) {
    const auto subscription = noteEvents(SystemEvent::willTerminate, {0.2});
    world->terminate();
    ASSERT_TRUE(saw("exit"));
    EXPECT_EQ(world->timeline, (std::vector<std::string>{"will terminate", "hold 1 ended", "exit"}));
}

TEST_P(SystemEventsContract, BecameActiveReachesEverySubscriberInOrder) {
    std::vector<std::string> heard;
    const auto first = world->events().subscribe(
        [&](SystemEvent event) { heard.push_back("first " + std::string(VelmorandCore::toText(event))); });
    const auto second = world->events().subscribe(
        [&](SystemEvent event) { heard.push_back("second " + std::string(VelmorandCore::toText(event))); });
    world->activate();
    ASSERT_TRUE(world->runUntil([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"first became active", "second became active"}));
}

INSTANTIATE_FOR_SIM_AND_LINUX(SystemEventsContract, makeSim, makeLinux);

}  // namespace
