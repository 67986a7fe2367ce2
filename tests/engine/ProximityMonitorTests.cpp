#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "VelmorandCore/engine/ProximityMonitor.hpp"

using namespace VelmorandCore;
using Kind = DebugLogRecord::Kind;

namespace {

// Standard levels and delays with the learned rules off, so that only the far rule locks.
class ProximityMonitorTest : public testing::Test {
protected:
    double clockNow = 0;
    ProximityMonitor monitor{Settings::standard(), FastDropRule{false, 21, -68}, IdleLockRule{false, 5, 12},
                             [this] { return uptimeAt(clockNow); }};
    std::vector<std::string> transcript;
    std::vector<DebugLogRecord> records;
    Subscription statusSubscription;

    void listen() {
        statusSubscription = monitor.status().observe([this](const Status&) { transcript.push_back("status"); });
        monitor.onRecord = [this](const DebugLogRecord& record) {
            records.push_back(record);
            transcript.push_back("record " + std::string(toText(record.kind)));
        };
        monitor.onLock = [this](LockReason reason) { transcript.push_back("lock " + std::string(toText(reason))); };
    }

    // One reading a second from `from` to `to`, both included; gives the first lock's time.
    std::optional<double> readings(double from, double to, double dBm) {
        std::optional<double> lockedAt;
        for (double t = from; t <= to; ++t) {
            if (monitor.handle(Event::rssi(dBm), uptimeAt(t)) == Decision::lock && !lockedAt) lockedAt = t;
        }
        return lockedAt;
    }

    // Armed on steady readings of -60, then far from 20 on: the far rule falls due at 35.
    std::optional<double> walkAway(double until) {
        readings(0, 19, -60);
        return readings(20, until, -80);
    }
};

}  // namespace

TEST_F(ProximityMonitorTest, LockGivesTheEventRecordThenTheMarkerThenTheLockCall) {
    listen();
    EXPECT_EQ(walkAway(34), std::nullopt);
    transcript.clear();
    records.clear();

    EXPECT_EQ(monitor.handle(Event::rssi(-80), uptimeAt(35)), Decision::lock);
    EXPECT_EQ(transcript, (std::vector<std::string>{"status", "record rssi", "record lock", "lock signalFar"}));
    const Status& status = monitor.status().value();
    EXPECT_EQ(status.phase, Phase::disarmed);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], DebugLogRecord::fromEvent(Event::rssi(-80), status, uptimeAt(35)));
    EXPECT_EQ(records[1],
              (DebugLogRecord{uptimeAt(35), Kind::lock, std::nullopt, status.smoothedRSSI, Phase::disarmed}));
}

TEST_F(ProximityMonitorTest, UnchangedStatusIsNotPublishedButStillRecorded) {
    listen();
    readings(0, 10, -60);
    ASSERT_EQ(monitor.status().value().phase, Phase::armed);
    transcript.clear();

    EXPECT_EQ(monitor.handle(Event::tick(), uptimeAt(10.5)), Decision::none);
    EXPECT_EQ(transcript, (std::vector<std::string>{"record tick"}));
    EXPECT_EQ(records.back(), (DebugLogRecord{uptimeAt(10.5), Kind::tick, std::nullopt, -60, Phase::armed}));
}

TEST_F(ProximityMonitorTest, RunsWithoutCallbacks) {
    EXPECT_EQ(monitor.status().value(), Status{});
    readings(0, 5, -60);
    EXPECT_EQ(monitor.status().value().phase, Phase::armed);
    EXPECT_EQ(monitor.status().value().proximity, Proximity::near);
    EXPECT_EQ(walkAway(40), 35);
    EXPECT_EQ(monitor.status().value().lastLockReason, LockReason::signalFar);
}

TEST_F(ProximityMonitorTest, StampsEventsWithItsClockAndNeverRunsTheEngineBackwards) {
    listen();
    for (clockNow = 0; clockNow < 5; ++clockNow) monitor.handle(Event::rssi(-60));
    EXPECT_EQ(records.back().time, uptimeAt(4));
    EXPECT_EQ(monitor.status().value().phase, Phase::disarmed);

    monitor.handle(Event::rssi(-60), uptimeAt(100));
    ASSERT_EQ(monitor.status().value().phase, Phase::armed);
    // An earlier time is recorded as given, but the link is lost at the engine's time, 100.
    monitor.handle(Event::connectionLost(), uptimeAt(50));
    EXPECT_EQ(records.back().time, uptimeAt(50));
    EXPECT_EQ(monitor.status().value().lockDeadline, uptimeAt(115));
}

TEST_F(ProximityMonitorTest, AsksForTheIdleTimeOncePerEvent) {
    listen();
    int asked = 0;
    monitor.inputIdle = [&asked]() -> std::optional<Seconds> { return Seconds(++asked * 1.5); };
    monitor.handle(Event::rssi(-60), uptimeAt(0));
    monitor.handle(Event::tick(), uptimeAt(1));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(monitor.status().value().inputIdle, Seconds(3));
    EXPECT_EQ(records.back().idle, Seconds(3));

    monitor.inputIdle = nullptr;
    monitor.handle(Event::tick(), uptimeAt(2));
    EXPECT_EQ(monitor.status().value().inputIdle, std::nullopt);
    EXPECT_EQ(records.back().csvLine(), "2,tick,,-60,disarmed");
}

TEST_F(ProximityMonitorTest, WritesReachTheEngineAndOnlyChangesAreObserved) {
    int told = 0;
    const auto subscriptions = std::array{
        monitor.settings().observe([&](const Settings&) { ++told; }),
        monitor.warningMinimum().observe([&](Seconds) { ++told; }),
        monitor.warningSentAt().observe([&](const std::optional<Uptime>&) { ++told; }),
    };
    monitor.setSettings(Settings::standard());
    monitor.setWarningMinimum(Seconds(0));
    EXPECT_EQ(told, 0);

    monitor.setWarningMinimum(Seconds(10));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(monitor.warningMinimum().value(), Seconds(10));
    // Due at 35 with no warning out: held until 14 s after it fell due.
    EXPECT_EQ(walkAway(48), std::nullopt);
    EXPECT_TRUE(monitor.status().value().holdingForWarning);
    EXPECT_EQ(monitor.handle(Event::rssi(-80), uptimeAt(49)), Decision::lock);

    // A warning out for the minimum lets the next due lock go at once.
    monitor.setWarningSentAt(Uptime{});
    EXPECT_EQ(told, 2);
    readings(50, 60, -60);
    EXPECT_EQ(readings(61, 100, -80), 76);
}

TEST_F(ProximityMonitorTest, RuleWritesReachTheEngine) {
    monitor.setSettings({-65, -75, 5, 3, 15, 0});
    EXPECT_EQ(walkAway(40), 28);  // far from 25, locked after the shorter delay

    ProximityMonitor adaptive(Settings::standard(), FastDropRule{false, 21, -68}, IdleLockRule{false, 5, 12},
                              [] { return Uptime{}; });
    adaptive.setAdaptiveLevel(-62);
    for (double t = 0; t <= 19; ++t) adaptive.handle(Event::rssi(-60), uptimeAt(t));
    EXPECT_EQ(adaptive.status().value().phase, Phase::armed);
    Decision decision = Decision::none;
    double t = 20;
    for (; t <= 40 && decision == Decision::none; ++t) decision = adaptive.handle(Event::rssi(-70), uptimeAt(t));
    EXPECT_EQ(decision, Decision::lock);
    EXPECT_EQ(adaptive.status().value().lastLockReason, LockReason::adaptiveLevel);
}

TEST_F(ProximityMonitorTest, CallbacksMayReplaceThemselves) {
    int recorded = 0;
    int locked = 0;
    monitor.onRecord = [&](const DebugLogRecord&) {
        ++recorded;
        monitor.onRecord = nullptr;
    };
    monitor.onLock = [&](LockReason) {
        ++locked;
        monitor.onLock = [](LockReason) {};
    };
    EXPECT_EQ(walkAway(40), 35);
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(locked, 1);
}

TEST(ProximityMonitor, NeedsAClock) {
    EXPECT_THROW(ProximityMonitor(Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(), nullptr),
                 std::invalid_argument);
}
