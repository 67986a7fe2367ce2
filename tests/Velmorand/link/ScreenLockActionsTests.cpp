#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/ScreenLockActions.hpp"
#include "Velmorand/link/ScreenStateObserver.hpp"

using namespace Velmorand;
using VelmorandCore::ScreenLockSetting;
using VelmorandCore::Seconds;
using Kind = LockOutcome::Result::Kind;

namespace {

struct ScreenLockActionsTest : ::testing::Test {
    SimWorld world;
    SimSessionLock session{world};
    ScreenLockActions actions{session, world.loop()};

    double uptime() { return world.clock().uptime().time_since_epoch().count(); }

    // The outcome and how long after the call it came.
    std::pair<LockOutcome, double> lock(ScreenLockSetting setting, LockMethod method = LockMethod::automatic) {
        std::optional<LockOutcome> outcome;
        double tookUntil = 0;
        const double start = uptime();
        actions.lockScreen(method, setting, [&](LockOutcome value) {
            outcome = std::move(value);
            tookUntil = uptime() - start;
        });
        world.runFor(Seconds(10));
        EXPECT_TRUE(outcome.has_value());
        return {outcome.value_or(LockOutcome{LockOutcome::Result::notLocked(), "no answer"}), tookUntil};
    }

    ScreenLockSetting readSetting() {
        std::optional<ScreenLockSetting> setting;
        actions.readPasswordSetting([&](ScreenLockSetting value) { setting = value; });
        world.runFor(Seconds(1));
        EXPECT_TRUE(setting.has_value());
        return setting.value_or(ScreenLockSetting::delay(-1));
    }
};

TEST_F(ScreenLockActionsTest, AnAlreadyLockedScreenRunsNoLockAction) {
    session.userLocks();
    world.runDue();
    const auto [outcome, took] = lock(ScreenLockSetting::immediately());
    EXPECT_EQ(outcome, (LockOutcome{LockOutcome::Result::alreadyLocked(), "The screen was already locked."}));
    EXPECT_EQ(session.lockActions(), 0);
}

TEST_F(ScreenLockActionsTest, ImmediatelyLockingDisplaySleepLocksAtTheThirdCheck) {
    session.setDisplaySleep(std::nullopt, Seconds(0.6));
    const auto [outcome, took] = lock(ScreenLockSetting::immediately());
    EXPECT_EQ(outcome,
              (LockOutcome{LockOutcome::Result::locked(LockMethod::displaySleep), "Locked with display sleep."}));
    EXPECT_DOUBLE_EQ(took, 0.75);
    EXPECT_EQ(session.lockActions(), 1);
}

TEST_F(ScreenLockActionsTest, AFailedDisplaySleepFallsBackToTheSessionLockWithoutItsText) {
    session.setDisplaySleep(SystemError{ENOTSUP, "no display"}, std::nullopt);
    const auto [outcome, took] = lock(ScreenLockSetting::immediately());
    EXPECT_EQ(outcome, (LockOutcome{LockOutcome::Result::locked(LockMethod::sessionLock),
                                    "Display sleep did not lock; Locked with the session lock."}));
}

TEST_F(ScreenLockActionsTest, FailuresEndWithTheirOwnTexts) {
    session.setDisplaySleep(std::nullopt, std::nullopt);
    session.setSessionLockFailure(SystemError{ESRCH, "no session manager"});
    EXPECT_EQ(lock(ScreenLockSetting::immediately()).first,
              (LockOutcome{LockOutcome::Result::notLocked(),
                           "Display sleep did not lock; The session lock is not available: no session manager."}));

    session.setDisplaySleep(SystemError{EACCES, "denied"}, std::nullopt);
    EXPECT_EQ(lock(ScreenLockSetting::off(), LockMethod::displaySleep).first,
              (LockOutcome{LockOutcome::Result::notLocked(), "Display sleep failed: denied"}));

    session.setSessionLockFailure(std::nullopt);
    session.setLockDelay(std::nullopt);
    const auto [outcome, took] = lock(ScreenLockSetting::delay(5));
    EXPECT_EQ(outcome, (LockOutcome{LockOutcome::Result::notLocked(),
                                    "Used the session lock, but the screen did not report locked."}));
    EXPECT_DOUBLE_EQ(took, 3.0);  // twelve checks
}

TEST_F(ScreenLockActionsTest, OnlyAnImmediateSettingTriesDisplaySleep) {
    for (const auto setting : {ScreenLockSetting::delay(5), ScreenLockSetting::off(), ScreenLockSetting::unknown()}) {
        const auto [outcome, took] = lock(setting);
        EXPECT_EQ(outcome.result, LockOutcome::Result::locked(LockMethod::sessionLock));
        session.userUnlocks();
    }
    EXPECT_EQ(world.transcriptText().find("sleep display"), std::string::npos);
}

TEST_F(ScreenLockActionsTest, AKnownStatusTextNeedsNoFurtherReads) {
    session.setPasswordStatus(std::string("screenLock delay is 300 seconds\n"));
    EXPECT_EQ(readSetting(), ScreenLockSetting::delay(300));
    EXPECT_EQ(world.transcriptText().find("ask for password"), std::string::npos);
}

TEST_F(ScreenLockActionsTest, WithoutAKnownPhraseTheTwoValuesDecide) {
    const SystemError unreadable{ENODATA, "no usable setting"};
    struct Case {
        const char* name;
        Result<std::int64_t> ask, delay;
        ScreenLockSetting expected;
    } const cases[] = {
        {"asks at once", 1, 0, ScreenLockSetting::immediately()},
        {"asks after 5 s", 1, 5, ScreenLockSetting::delay(5)},
        {"never asks, whatever the delay", 0, unreadable, ScreenLockSetting::off()},
        {"the switch unreadable", unreadable, 0, ScreenLockSetting::unknown()},
        {"the delay unreadable", 1, unreadable, ScreenLockSetting::unknown()},
    };
    // A status text that names no setting and one that cannot be read both leave it to the pair.
    for (const auto& status : {Result<std::string>("screenLock status is unclear"), Result<std::string>(unreadable)}) {
        session.setPasswordStatus(status);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (status ? " after an unclear status" : " after no status"));
            session.setPasswordValue(PasswordValue::askForPassword, c.ask);
            session.setPasswordValue(PasswordValue::askForPasswordDelay, c.delay);
            EXPECT_EQ(readSetting(), c.expected);
        }
    }
}

TEST(ScreenStateObserver, HandsOnLocksUnlocksSleepAndWakeOnlyWhileItLives) {
    using VelmorandCore::Event;
    SimWorld world;
    SimSessionLock session{world};
    std::vector<Event> events;
    auto observer =
        std::make_unique<ScreenStateObserver>(session, world.systemEvents(), [&](Event e) { events.push_back(e); });
    session.userLocks();
    session.userLocks();  // each notice counts
    session.userUnlocks();
    world.sleepFor(Seconds(60));
    world.announce(SystemEvent::willPowerOff);
    world.runFor(Seconds(1));
    EXPECT_EQ(events, (std::vector<Event>{Event::screenLocked(), Event::screenLocked(), Event::screenUnlocked(),
                                          Event::sleep(), Event::wake()}));
    observer.reset();
    session.userLocks();
    world.sleepFor(Seconds(1));
    EXPECT_EQ(events.size(), 5u);
}

}  // namespace
