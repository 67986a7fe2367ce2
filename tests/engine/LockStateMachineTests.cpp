#include <gtest/gtest.h>

#include <random>

#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

constexpr FastDropRule fastOff{false, 21, -68};
constexpr IdleLockRule idleOff{false, 5, 12};

// The engine as the monitor builds it, with the rules chosen by the test. Times and idle
// times are plain seconds here, to keep the timelines short.
struct Engine {
    LockStateMachine machine;
    double t = 0;

    explicit Engine(FastDropRule fast = fastOff, IdleLockRule idle = idleOff, Settings settings = Settings::standard())
        : machine(settings, fast, idle, SignalFilter::Configuration(5, 0.3)) {}

    Decision at(double time, const Event& event, std::optional<double> idle = std::nullopt) {
        t = time;
        return machine.handle(event, uptimeAt(time), idle ? std::optional(Seconds(*idle)) : std::nullopt);
    }

    // Feeds one reading a second over [from, to]; gives the first time a lock came, if any.
    std::optional<double> readings(double from, double to, double dBm, std::optional<double> idle = std::nullopt) {
        for (double time = from; time <= to; time += 1) {
            if (at(time, Event::rssi(dBm), idle) == Decision::lock) return time;
        }
        return std::nullopt;
    }

    std::optional<double> ticks(double from, double to) {
        for (double time = from; time <= to; time += 1) {
            if (at(time, Event::tick()) == Decision::lock) return time;
        }
        return std::nullopt;
    }

    const Status& status() const { return machine.status(); }
};

// Armed on -60 from t = 0 (armed at 5), steady until `until`.
Engine armedNear(double until = 19, FastDropRule fast = fastOff, IdleLockRule idle = idleOff) {
    Engine e(fast, idle);
    EXPECT_EQ(e.readings(0, until, -60), std::nullopt);
    EXPECT_EQ(e.status().phase, Phase::armed);
    return e;
}

}  // namespace

TEST(LockStateMachine, StartsDisarmedAndUnknown) {
    Engine e;
    EXPECT_EQ(e.status(), Status{});
    EXPECT_EQ(e.machine.now(), uptimeAt(-kInf));
}

TEST(LockStateMachine, ArmsAfterTheArmDelayOfNearSignal) {
    Engine e;
    e.at(0, Event::rssi(-60));
    EXPECT_TRUE(e.status().isConnected);
    EXPECT_EQ(e.status().proximity, Proximity::near);  // near from 0, so armed at 5
    e.readings(1, 4, -60);
    EXPECT_EQ(e.status().phase, Phase::disarmed);
    e.at(5, Event::rssi(-60));
    EXPECT_EQ(e.status().phase, Phase::armed);
    EXPECT_EQ(e.status().proximity, Proximity::near);
}

TEST(LockStateMachine, LocksOnFarSignalAfterTheLockDelay) {
    Engine e = armedNear(19);
    const double expected[] = {-66, -70.2, -73.14, -75.198};
    e.readings(20, 21, -80);
    for (int i = 0; i < 4; ++i) {
        e.at(22 + i, Event::rssi(-80));
        EXPECT_NEAR(*e.status().smoothedRSSI, expected[i], 1e-9) << 22 + i;
    }
    EXPECT_EQ(e.status().lockDeadline, uptimeAt(35));  // far since 25
    EXPECT_EQ(e.status().pendingLockReason, LockReason::signalFar);
    EXPECT_EQ(e.readings(26, 40, -80), 35);
    EXPECT_EQ(e.status().phase, Phase::disarmed);
    EXPECT_EQ(e.status().lastLockReason, LockReason::signalFar);
    EXPECT_EQ(e.status().lockDeadline, std::nullopt);
    EXPECT_EQ(e.status().pendingLockReason, std::nullopt);
    EXPECT_EQ(e.status().proximity, Proximity::far);
}

TEST(LockStateMachine, LostLinkLocksAfterTheReconnectWait) {
    Engine e = armedNear(29);
    e.at(30, Event::connectionLost());
    EXPECT_EQ(e.ticks(31, 44), std::nullopt);
    EXPECT_EQ(e.status().lockDeadline, uptimeAt(45));
    EXPECT_EQ(e.status().pendingLockReason, std::nullopt);
    EXPECT_EQ(e.status().proximity, Proximity::unknown);
    EXPECT_EQ(e.at(45, Event::tick()), Decision::lock);
    EXPECT_EQ(e.status().lastLockReason, LockReason::connectionLost);
}

TEST(LockStateMachine, NeverLocksForALinkThatWasNeverUp) {
    Engine e;
    EXPECT_EQ(e.ticks(0, 100), std::nullopt);
    e.at(101, Event::connectionLost());  // ignored: not connected
    EXPECT_EQ(e.ticks(102, 200), std::nullopt);
    EXPECT_EQ(e.status().lockDeadline, std::nullopt);
}

// A link whose signal cannot be read still locks when it is lost, and hands arming back to the
// readings as soon as they come.
TEST(LockStateMachine, ALinkWithoutASignalArmsOnTheLinkAlone) {
    Engine e;
    for (double time = 0; time <= 9; ++time) {
        e.machine.armWithoutSignal();
        EXPECT_EQ(e.at(time, Event::tick()), Decision::none);
    }
    EXPECT_EQ(e.status().phase, Phase::armed);
    EXPECT_TRUE(e.status().isConnected);
    e.at(10, Event::connectionLost());
    EXPECT_EQ(e.ticks(11, 24), std::nullopt);
    EXPECT_EQ(e.at(25, Event::tick()), Decision::lock);
    EXPECT_EQ(e.status().lastLockReason, LockReason::connectionLost);

    // Readings again: arming waits for the arm delay of near signal, as it always does.
    Engine back;
    back.machine.armWithoutSignal();
    back.at(0, Event::tick());
    EXPECT_EQ(back.readings(1, 4, -60), std::nullopt);
    EXPECT_EQ(back.status().phase, Phase::disarmed);
    EXPECT_EQ(back.readings(5, 6, -60), std::nullopt);
    EXPECT_EQ(back.status().phase, Phase::armed);

    // Never while paused, asleep, locked or in the unlock grace.
    Engine paused;
    paused.at(0, Event::pause());
    paused.machine.armWithoutSignal();
    paused.at(1, Event::tick());
    EXPECT_EQ(paused.status().phase, Phase::paused);
    Engine locked;
    locked.at(0, Event::screenLocked());
    locked.machine.armWithoutSignal();
    locked.at(1, Event::tick());
    EXPECT_EQ(locked.status().phase, Phase::disarmed);
}

TEST(LockStateMachine, FarTimeCarriesAcrossALostLink) {
    // Far for 4 s when the link drops.
    const auto farThenLost = [] {
        Engine e = armedNear(19);
        e.readings(20, 29, -80);  // far since 25, so for 4.5 s when the link drops at 29.5
        EXPECT_EQ(e.status().lockDeadline, uptimeAt(35));
        e.at(29.5, Event::connectionLost());
        e.ticks(30, 33);
        return e;
    };
    {
        Engine e = farThenLost();
        // First connected value below the lock level: the carried 4.5 s count on.
        e.at(34, Event::rssi(-80));
        EXPECT_EQ(e.status().lockDeadline, uptimeAt(34 - 4.5 + 10));
        EXPECT_EQ(e.readings(35, 50, -80), 40);  // on the next whole second
    }
    {
        Engine e = farThenLost();
        e.at(34, Event::rssi(-70));  // between the levels: the carry is dropped
        EXPECT_EQ(e.status().lockDeadline, std::nullopt);
        // Far again: a fresh timer, with nothing carried over.
        double farFrom = 35;
        for (e.at(farFrom, Event::rssi(-95)); e.status().proximity != Proximity::far;)
            e.at(++farFrom, Event::rssi(-95));
        EXPECT_EQ(e.status().lockDeadline, uptimeAt(farFrom + 10));
    }
}

TEST(LockStateMachine, WarningHoldAndItsBound) {
    // Far rule due at t = 100: armed, then far from 85 so that farSince = 90.
    struct Case {
        std::optional<double> warningSentAt;
        double expectedLock;
    };
    for (const auto& c : {Case{std::nullopt, 114}, Case{103, 113}, Case{80, 100}}) {
        Engine e = armedNear(84);
        e.machine.warningMinimum = Seconds(10);
        if (c.warningSentAt) e.machine.warningSentAt = uptimeAt(*c.warningSentAt);
        EXPECT_EQ(e.readings(85, 99, -80), std::nullopt);
        ASSERT_EQ(e.status().lockDeadline, uptimeAt(100));  // far since 90
        // Held from 100, when it fell due: without a warning the bound ends the hold at 114.
        std::optional<double> lockedAt;
        for (double time = 100; time <= 130 && !lockedAt; ++time) {
            if (e.at(time, Event::rssi(-80)) == Decision::lock) {
                lockedAt = time;
            } else {
                EXPECT_TRUE(e.status().holdingForWarning) << time;
            }
        }
        EXPECT_EQ(lockedAt, c.expectedLock) << c.warningSentAt.value_or(-1);
        EXPECT_FALSE(e.status().holdingForWarning);
    }
}

TEST(LockStateMachine, LostLinkLockIsNeverHeld) {
    Engine e = armedNear(29);
    e.machine.warningMinimum = Seconds(10);
    e.at(30, Event::connectionLost());
    EXPECT_EQ(e.ticks(31, 60), 45);
}

TEST(LockStateMachine, IdleAwayWaitsForAWarning) {
    Engine e(fastOff, IdleLockRule{true, 5, 12});
    // Baseline -55 built over 80 s, then the signal drops to -70 while the user is idle.
    EXPECT_EQ(e.readings(0, 79, -55, 30.0), std::nullopt);
    EXPECT_EQ(e.status().phase, Phase::armed);
    e.machine.warningMinimum = Seconds(10);
    EXPECT_EQ(e.readings(80, 100, -70, 30.0), std::nullopt);
    EXPECT_EQ(e.status().pendingLockReason, LockReason::idleAway);
    ASSERT_TRUE(e.status().lockDeadline);
    EXPECT_LE(*e.status().lockDeadline, uptimeAt(100));
    EXPECT_TRUE(e.status().holdingForWarning);  // due, but no warning at all: never locks alone

    e.machine.warningSentAt = uptimeAt(101);
    EXPECT_EQ(e.at(101, Event::rssi(-70), 30.0), Decision::none);
    EXPECT_TRUE(e.status().holdingForWarning);
    EXPECT_EQ(e.readings(102, 115, -70, 30.0), 111);
    EXPECT_EQ(e.status().lastLockReason, LockReason::idleAway);
}

TEST(LockStateMachine, AtTheMacStopsEveryLockTimer) {
    const IdleLockRule idle{true, 5, 12};
    for (const auto& [level, atMac] : {std::pair{-85.0, true}, std::pair{-91.0, false}}) {
        Engine e(fastOff, idle);
        e.readings(0, 9, -60, 2.0);
        ASSERT_EQ(e.status().phase, Phase::armed);
        // Feed until the smoothed value has settled at the level: only away from the Mac
        // does the far timer run, and lock.
        const auto lockedAt = e.readings(10, 59, level, 2.0);
        EXPECT_EQ(e.status().atTheMac, atMac) << level;
        EXPECT_EQ(lockedAt.has_value(), !atMac) << level;
    }
}

TEST(LockStateMachine, RuleOrderBreaksDeadlineTies) {
    // A sharp fall from a baseline of -55: with a floor of -68 the fast and far timers start on
    // the same reading and the far rule owns the deadline; with a floor of -60 the fast timer
    // starts first and owns it.
    struct Case {
        double floor;
        LockReason pending;
    };
    for (const auto& c : {Case{-68, LockReason::signalFar}, Case{-60, LockReason::fastDrop}}) {
        Engine e(FastDropRule{true, 10, c.floor}, idleOff);
        e.readings(0, 79, -55);
        // Until the far timer runs too; the deadline stays that of the first timer to start.
        std::optional<Uptime> firstDeadline;
        for (double time = 80; time <= 100 && e.status().proximity != Proximity::far; ++time) {
            e.at(time, Event::rssi(-95));
            if (!firstDeadline) firstDeadline = e.status().lockDeadline;
        }
        ASSERT_EQ(e.status().proximity, Proximity::far);
        EXPECT_EQ(e.status().pendingLockReason, c.pending) << c.floor;
        EXPECT_EQ(e.status().lockDeadline, firstDeadline);
        const auto lockedAt = e.readings(e.t + 1, 120, -95);
        ASSERT_TRUE(lockedAt);
        EXPECT_EQ(e.status().lastLockReason, c.pending);
    }
}

TEST(LockStateMachine, ALaterRuleOwnsTheDeadlineOnlyWhenItsTimerStartedFirst) {
    // The adaptive timer starts first and owns the deadline; started after the far timer, it does not.
    Engine e = armedNear(19);
    e.machine.adaptiveLevel = -70;
    e.readings(20, 30, -95);
    EXPECT_EQ(e.status().proximity, Proximity::far);
    EXPECT_EQ(e.status().pendingLockReason, LockReason::adaptiveLevel);

    Engine tie = armedNear(19);
    tie.readings(20, 30, -95);
    tie.machine.adaptiveLevel = -70;  // starts now, after the far timer
    tie.at(31, Event::rssi(-95));
    EXPECT_EQ(tie.status().pendingLockReason, LockReason::signalFar);
}

TEST(LockStateMachine, AdaptiveLevelLocksBelowTheLearnedLevel) {
    Engine e = armedNear(19);
    e.machine.adaptiveLevel = -65;
    e.readings(20, 29, -70);  // between the adaptive level and the lock level
    EXPECT_EQ(e.status().pendingLockReason, LockReason::adaptiveLevel);
    const auto lockedAt = e.readings(30, 60, -70);
    ASSERT_TRUE(lockedAt);
    EXPECT_EQ(e.status().lastLockReason, LockReason::adaptiveLevel);

    Engine ignored = armedNear(19);
    ignored.machine.adaptiveLevel = -80;  // not above the lock level: the rule stays off
    ASSERT_TRUE(ignored.readings(20, 60, -85));
    EXPECT_EQ(ignored.status().lastLockReason, LockReason::signalFar);
}

TEST(LockStateMachine, SleepAndWake) {
    Engine e = armedNear(19);
    e.at(20, Event::sleep());
    EXPECT_EQ(e.status().phase, Phase::disarmed);
    EXPECT_TRUE(e.status().isAsleep);
    EXPECT_EQ(e.status().rawRSSI, std::nullopt);
    const Status asleep = e.status();
    e.at(21, Event::rssi(-50));
    EXPECT_EQ(e.status(), asleep);  // readings while asleep change nothing
    e.at(22, Event::wake());
    EXPECT_FALSE(e.status().isAsleep);
    EXPECT_FALSE(e.status().isConnected);
    EXPECT_EQ(e.status().rawRSSI, std::nullopt);
    EXPECT_EQ(e.status().proximity, Proximity::unknown);
    EXPECT_EQ(e.ticks(23, 100), std::nullopt);  // no lost-link time after a wake
    e.readings(101, 106, -60);
    EXPECT_EQ(e.status().phase, Phase::armed);
}

TEST(LockStateMachine, PauseAndResume) {
    Engine e = armedNear(19);
    e.at(20, Event::pause());
    EXPECT_EQ(e.status().phase, Phase::paused);
    EXPECT_EQ(e.readings(21, 60, -90), std::nullopt);
    EXPECT_EQ(e.status().phase, Phase::paused);
    e.at(61, Event::resume());
    EXPECT_EQ(e.status().phase, Phase::disarmed);
    e.readings(62, 80, -60);
    EXPECT_EQ(e.status().phase, Phase::armed);
}

TEST(LockStateMachine, UnlockGraceThenArm) {
    Settings settings = Settings::standard();
    settings.unlockGrace = 30;
    Engine e(fastOff, idleOff, settings);
    e.readings(90, 99, -60);
    e.at(99.5, Event::screenLocked());
    EXPECT_TRUE(e.status().isScreenLocked);
    e.at(100, Event::screenUnlocked());
    EXPECT_EQ(e.status().phase, Phase::grace);
    EXPECT_EQ(e.status().graceEndsAt, uptimeAt(130));
    e.readings(101, 129, -60);
    EXPECT_EQ(e.status().phase, Phase::grace);
    e.at(130, Event::rssi(-60));
    EXPECT_EQ(e.status().phase, Phase::armed);  // near time during the grace counts
    EXPECT_EQ(e.status().graceEndsAt, std::nullopt);
}

TEST(LockStateMachine, StillHereRestartsTheLockTimers) {
    Engine e = armedNear(19);
    e.readings(20, 33, -80);
    ASSERT_EQ(e.status().lockDeadline, uptimeAt(35));
    e.at(34, Event::stillHere());
    EXPECT_EQ(e.status().phase, Phase::armed);
    EXPECT_EQ(e.status().lockDeadline, uptimeAt(44));  // the far timer restarted by the same step
    EXPECT_EQ(e.readings(35, 60, -80), 44);

    Engine idle;
    idle.at(0, Event::stillHere());  // not armed: ignored
    EXPECT_EQ(idle.status(), Status{});
}

TEST(LockStateMachine, TimeNeverRunsBackwards) {
    Engine e = armedNear(19);
    e.at(20, Event::rssi(-80));
    e.at(10, Event::tick());  // runs at 20
    EXPECT_EQ(e.machine.now(), uptimeAt(20));
    for (double bad : {kNaN, kInf, -kInf}) e.at(bad, Event::tick());
    EXPECT_EQ(e.machine.now(), uptimeAt(20));
    EXPECT_EQ(e.readings(21, 40, -80), 35);
}

TEST(LockStateMachine, UnusableReadingsLeaveNoTrace) {
    Engine e = armedNear(19);
    for (double bad : {0.0, 5.0, kNaN, kInf, -kInf}) {
        const LockStateMachine before = e.machine;
        e.at(19, Event::rssi(bad));
        EXPECT_EQ(e.machine, before) << bad;
    }
}

TEST(LockStateMachine, NonFiniteSettingsAndIdleNeverCrash) {
    // Random streams with hostile values: the engine keeps its invariants under the sanitizers.
    std::mt19937 rng(7);
    const double values[] = {-60, -75, -90, 0, 3, kNaN, kInf, -kInf, -1e308};
    for (int round = 0; round < 20; ++round) {
        Settings settings = Settings::standard();
        if (round % 4 == 1) settings.farDelay = kNaN;
        if (round % 4 == 2) settings.unlockGrace = kInf;
        if (round % 4 == 3) settings.reconnectWait = -kInf;
        Engine e(FastDropRule{true, round % 3 == 0 ? kNaN : 21.0, -68}, IdleLockRule{true, 5, 12}, settings);
        e.machine.warningMinimum = Seconds(round % 2 ? kNaN : 10);
        double time = 0;
        for (int i = 0; i < 2000; ++i) {
            time += std::uniform_real_distribution<double>(-1, 3)(rng);
            const auto kind = static_cast<Event::Kind>(rng() % 11);
            const Event event{kind, values[rng() % std::size(values)]};
            const std::optional<double> idle =
                rng() % 3 ? std::optional<double>(values[rng() % std::size(values)] * -1) : std::nullopt;
            const Uptime previous = e.machine.now();
            e.at(rng() % 50 ? time : kNaN, event, idle);
            EXPECT_GE(e.machine.now(), previous);
            const Status& s = e.status();
            if (s.phase != Phase::armed) {
                EXPECT_EQ(s.lockDeadline, std::nullopt);
            }
            if (s.rawRSSI) {
                EXPECT_TRUE(std::isfinite(*s.rawRSSI) && *s.rawRSSI < 0);
            }
            if (s.smoothedRSSI) {
                EXPECT_TRUE(std::isfinite(*s.smoothedRSSI));
            }
        }
    }
}
