#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Velmorand/link/CoordinatorWorld.hpp"

using namespace Velmorand;
using VelmorandCore::Event;
using VelmorandCore::LockReason;
using VelmorandCore::LockVerdict;
using VelmorandCore::ScreenLockSetting;
using VelmorandCore::Seconds;

namespace {

class LockCoordinatorTest : public test::CoordinatorWorld {
protected:
    // The phone near for 10 s, then a weak reading every second until the engine decides;
    // `ticking`: the coordinator's tick runs each second too, so heads-up warnings go out.
    void walkAway(bool ticking = false) {
        for (int i = 0; i < 10; ++i) {
            monitor.handle(Event::rssi(-60));
            if (ticking) tick();
            world.runFor(Seconds(1));
        }
        for (int i = 0; i < 60 && !coordinator->isLocking().value() && !coordinator->lastOutcome().value(); ++i) {
            monitor.handle(Event::rssi(-80));
            if (coordinator->isLocking().value() || coordinator->lastOutcome().value()) break;
            if (ticking) tick();
            world.runFor(Seconds(1));
        }
    }
};

TEST_F(LockCoordinatorTest, WalkingAwayLocksTheSessionAndTellsTheEngine) {
    idle.inputAt(world.clock().uptime());
    world.runFor(Seconds(10));  // the last input, 10 s before the phone leaves
    for (int i = 0; i < 10; ++i) {
        monitor.handle(Event::rssi(-60));
        world.runFor(Seconds(1));
    }
    session.setLockDelay(Seconds(0.6));
    const double firstFar = uptime();
    std::optional<double> decidedAt;
    while (!decidedAt && uptime() < firstFar + 60) {
        monitor.handle(Event::rssi(-80));
        if (coordinator->isLocking().value())
            decidedAt = uptime();
        else
            world.runFor(Seconds(1));
    }
    ASSERT_TRUE(decidedAt);
    EXPECT_DOUBLE_EQ(*decidedAt - firstFar, 15);
    world.runFor(Seconds(0.6));
    EXPECT_TRUE(session.isLocked());
    world.runFor(Seconds(0.15));  // the check after the session locked
    EXPECT_EQ(status(), statusAtNow("Locked automatically: the iPhone moved away. Locked with the session lock."));
    EXPECT_FALSE(coordinator->lastLockFailed().value());
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].reason, "signalFar");
    EXPECT_EQ(snapshots[0].headsUpLead, -1.0);
    EXPECT_EQ(snapshots[0].raw, -80.0);
    EXPECT_EQ(automaticLocks, 1);
    EXPECT_EQ(coordinator->velmorandLockedAt().value(), world.clock().uptime());
    world.runDue();
    EXPECT_TRUE(monitor.status().value().isScreenLocked);
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0].first, "lock decided");
    EXPECT_EQ(
        logs.lines[0].second,
        (Diagnostics::Fields{{"reason", "signalFar"}, {"headsUpLead", "none"}, {"why", "-"}, {"blocker", "none"}}));

    session.userUnlocks();
    world.runDue();
    EXPECT_EQ(coordinator->velmorandLockedAt().value(), std::nullopt);
}

TEST_F(LockCoordinatorTest, RefusalsSetOnlyTheStatusLine) {
    // A paused engine decides nothing, so the decisions come straight from the test.
    coordinator->startPause(std::nullopt, VelmorandCore::PauseInitiator::mac, "", false);
    coordinator->setNetworkHold(true, "192.168.1.1");
    logs.lines.clear();  // the hold's own line
    coordinator->handleLockDecision(LockReason::signalFar);
    EXPECT_EQ(status(), statusAtNow("Did not lock: paused (the iPhone moved away)."));
    EXPECT_EQ(logs.notes.back(), "# Did not lock: paused (the iPhone moved away).");
    EXPECT_TRUE(logs.lines.empty());

    coordinator->endPause(false);
    coordinator->handleLockDecision(LockReason::signalFar);
    EXPECT_EQ(status(), statusAtNow("Did not lock: on a trusted network (the iPhone moved away)."));

    coordinator->setNetworkHold(false, std::nullopt);
    logs.lines.clear();
    monitor.handle(Event::screenLocked());  // the engine thinks so, the session does not
    coordinator->handleLockDecision(LockReason::signalFar);
    EXPECT_EQ(status(), statusAtNow("Did not lock: the screen was already locked."));
    EXPECT_TRUE(logs.lines.empty());
    EXPECT_FALSE(coordinator->isLocking().value());
    EXPECT_EQ(session.lockActions(), 0);
}

TEST_F(LockCoordinatorTest, ThreeFailedAttemptsFiveSecondsApartThenNoMore) {
    session.setLockDelay(std::nullopt);
    std::vector<std::pair<double, std::string>> statuses;
    const auto watch = coordinator->lastOutcome().observe([&](const std::optional<std::string>& line) {
        if (line) statuses.emplace_back(uptime(), *line);
    });
    walkAway();
    world.runFor(Seconds(60));
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_DOUBLE_EQ(statuses[1].first - statuses[0].first, 5 + 3);  // the wait, then twelve checks
    EXPECT_DOUBLE_EQ(statuses[2].first - statuses[1].first, 5 + 3);
    const std::string& last = statuses[2].second;
    EXPECT_EQ(messageOf(last),
              "Retry 3 of 3: Retry 2 of 3: Locked automatically: the iPhone moved away. Used the session lock, but the "
              "screen did not report locked.");
    EXPECT_TRUE(coordinator->lastLockFailed().value());
    EXPECT_EQ(session.lockActions(), 3);
    EXPECT_TRUE(snapshots.empty());
}

// A session that takes a lock request and never answers cannot hold the lock task, or every
// later decision, for ever: each attempt ends at its deadline with a reason.
TEST_F(LockCoordinatorTest, AnUnansweredLockEndsAtTheDeadlineAndTheNextDecisionIsTaken) {
    session.setLockDelay(std::nullopt);
    session.setSessionLockUnanswered(true);
    std::vector<std::pair<double, std::string>> statuses;
    const auto watch = coordinator->lastOutcome().observe([&](const std::optional<std::string>& line) {
        if (line) statuses.emplace_back(uptime(), *line);
    });
    walkAway();
    const double decided = uptime();
    world.runFor(Seconds(20 * 3 + 5 * 2 + 1));
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_DOUBLE_EQ(statuses[0].first - decided, 20);
    EXPECT_EQ(messageOf(statuses[0].second),
              "Locked automatically: the iPhone moved away. The system did not answer within 20 s.");
    EXPECT_DOUBLE_EQ(statuses[1].first - statuses[0].first, 5 + 20);
    EXPECT_FALSE(coordinator->isLocking().value());
    EXPECT_TRUE(coordinator->lastLockFailed().value());

    // The next decision starts a task of its own, which locks once the session answers again.
    session.setSessionLockUnanswered(false);
    session.setLockDelay(Seconds(0.5));
    coordinator->handleLockDecision(LockReason::signalFar);
    world.runFor(Seconds(5));
    EXPECT_EQ(messageOf(status()), "Locked automatically: the iPhone moved away. Locked with the session lock.");
    EXPECT_EQ(session.lockActions(), 4);
}

TEST_F(LockCoordinatorTest, APauseDuringTheRetryWaitEndsTheChain) {
    session.setLockDelay(std::nullopt);
    walkAway();
    world.runFor(Seconds(4));  // the first attempt has failed
    coordinator->startPause(std::nullopt, VelmorandCore::PauseInitiator::mac, "", false);
    world.runFor(Seconds(30));
    EXPECT_EQ(session.lockActions(), 1);
}

TEST_F(LockCoordinatorTest, LockNowJoinsARunningTaskAndIsNeverCounted) {
    std::vector<LockOutcome> outcomes;
    walkAway();
    ASSERT_TRUE(coordinator->isLocking().value());
    coordinator->lockNow([&](const LockOutcome& outcome) { outcomes.push_back(outcome); });
    world.runFor(Seconds(5));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, LockOutcome::Result::locked(LockMethod::sessionLock));
    EXPECT_EQ(session.lockActions(), 1);

    session.userUnlocks();
    world.runDue();
    coordinator->lockNow([&](const LockOutcome& outcome) { outcomes.push_back(outcome); });
    world.runFor(Seconds(5));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(messageOf(status()), "Lock now. Locked with the session lock.");
    EXPECT_EQ(automaticLocks, 1);
    EXPECT_EQ(coordinator->velmorandLockedAt().value(), std::nullopt);
}

TEST_F(LockCoordinatorTest, ADecisionDuringATaskIsLoggedButStartsNothing) {
    linkPhone();
    walkAway(true);
    ASSERT_TRUE(coordinator->isLocking().value());
    const auto warned = lastWarningID();
    ASSERT_TRUE(warned);
    // The link drops while the lock is carried out: the take-back of the warning that ended in
    // this lock waits.
    monitor.handle(Event::connectionLost());
    tick();
    ASSERT_EQ(headsUps.back().kind, VelmorandCore::HeadsUpMessage::Kind::warning);
    headsUps.clear();
    coordinator->handleLockDecision(LockReason::signalFar);
    EXPECT_EQ(linesOf("lock decided"), 2u);
    EXPECT_EQ(coordinator->lastOutcome().value(), std::nullopt);
    EXPECT_EQ(headsUps,
              (std::vector<VelmorandCore::HeadsUpMessage>{{VelmorandCore::HeadsUpMessage::Kind::cancel, *warned}}));
    world.runFor(Seconds(5));
    EXPECT_EQ(session.lockActions(), 1);
    EXPECT_EQ(snapshots.size(), 1u);
}

TEST_F(LockCoordinatorTest, AnAnswerHeldDuringTheLockCountsOnceTheLockIsFiled) {
    linkPhone();
    walkAway(true);
    ASSERT_TRUE(coordinator->isLocking().value());
    const auto warned = lastWarningID();
    ASSERT_TRUE(warned);
    coordinator->handleHeadsUpAnswer(VelmorandCore::HeadsUpAnswer::stillHere, *warned, false);
    EXPECT_EQ(logs.notes.back(), "# heads-up: answered while the lock was being carried out, counted when it is filed");
    EXPECT_EQ(headsUps.back(), (VelmorandCore::HeadsUpMessage{VelmorandCore::HeadsUpMessage::Kind::cancel, *warned}));
    world.runFor(Seconds(5));
    coordinator->fileHeldAnswer(42);
    EXPECT_EQ(learning.feedback, (std::vector<std::pair<std::uint16_t, LockVerdict>>{{42, LockVerdict::mistake}}));
    EXPECT_EQ(logs.notes.back(), "# heads-up: answer given during the lock counted for lock 42");
    coordinator->fileHeldAnswer(43);
    EXPECT_EQ(learning.feedback.size(), 1u);
}

TEST_F(LockCoordinatorTest, ALostLinkLocksButIsNotLearnedFrom) {
    for (int i = 0; i < 10; ++i) {
        monitor.handle(Event::rssi(-60));
        world.runFor(Seconds(1));
    }
    for (int i = 0; i < 120 && !coordinator->isLocking().value(); ++i) {
        monitor.handle(i == 0 ? Event::connectionLost() : Event::tick());
        if (!coordinator->isLocking().value()) world.runFor(Seconds(1));
    }
    ASSERT_TRUE(coordinator->isLocking().value());
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0].second[0], (std::pair<std::string, std::string>{"reason", "connectionLost"}));
    world.runFor(Seconds(5));
    EXPECT_TRUE(session.isLocked());
    EXPECT_EQ(automaticLocks, 1);
    EXPECT_TRUE(snapshots.empty());
}

TEST_F(LockCoordinatorTest, TheScreenEventsReachTheEngineAndWakeRereadsThePasswordSetting) {
    session.setPasswordStatus(std::string("screenLock delay is immediate"));
    EXPECT_EQ(coordinator->passwordSetting().value(), ScreenLockSetting::unknown());
    world.sleepFor(Seconds(60));
    world.runDue();
    EXPECT_EQ(coordinator->passwordSetting().value(), ScreenLockSetting::immediately());
    EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# sleep 2026-05-09T06:13:20Z"), logs.notes.end());
    EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# wake 2026-05-09T06:14:20Z"), logs.notes.end());

    session.setPasswordStatus(std::string("screenLock is off"));
    world.announce(SystemEvent::becameActive);
    world.runDue();
    EXPECT_EQ(coordinator->passwordSetting().value(), ScreenLockSetting::off());
}

TEST_F(LockCoordinatorTest, ALaunchOnALockedSessionTellsTheEngineAndNotesTheLaunch) {
    EXPECT_EQ(logs.notes.front(), "# launch 2026-05-09T06:13:20Z uptime=0");
    session.userLocks();
    world.runDue();
    coordinator.reset();
    monitor.handle(Event::screenUnlocked());
    ASSERT_FALSE(monitor.status().value().isScreenLocked);
    launch();
    EXPECT_TRUE(monitor.status().value().isScreenLocked);
}

TEST_F(LockCoordinatorTest, NotesWaitForTheDebugLog) {
    logs.notes.clear();
    preferences.setDebugLogEnabled(false);
    coordinator->handleLockDecision(std::nullopt);
    world.runFor(Seconds(5));
    EXPECT_EQ(messageOf(status()), "Locked automatically: the iPhone left. Locked with the session lock.");
    EXPECT_TRUE(logs.notes.empty());
}

TEST_F(LockCoordinatorTest, ANoteKeepsToOneLineWhateverBreaksItsTextHolds) {
    session.setSessionLockFailure(SystemError{ESRCH, "no\r\nlogin\vsession\u2028here\u0085now"});
    coordinator->lockNow(nullptr);
    world.runFor(Seconds(5));
    EXPECT_EQ(logs.notes.back(), "# Lock now. The session lock is not available: no login session here now.");
}

TEST_F(LockCoordinatorTest, CallbacksNotInstalledAreSkipped) {
    coordinator->onAutomaticLock = nullptr;
    coordinator->onVelmorandLocked = nullptr;
    linkPhone();
    walkAway(true);
    world.runFor(Seconds(5));
    EXPECT_EQ(messageOf(status()), "Locked automatically: the iPhone moved away. Locked with the session lock.");
    EXPECT_TRUE(coordinator->velmorandLockedAt().value());

    tick();  // the locked screen takes the warning back, which waits since it ended in the lock
    ASSERT_EQ(headsUps.back().kind, VelmorandCore::HeadsUpMessage::Kind::warning);
    coordinator->onHeadsUp = nullptr;  // no phone link has installed onHeadsUp
    coordinator->settleDeferredTakeBack();
    linkPhone();
    coordinator->settleDeferredTakeBack();  // the take-back was used up
    EXPECT_EQ(headsUps.back().kind, VelmorandCore::HeadsUpMessage::Kind::warning);
}

TEST_F(LockCoordinatorTest, AReleasedCoordinatorDoesNothingMore) {
    walkAway();
    ASSERT_TRUE(coordinator->isLocking().value());
    coordinator.reset();
    world.runFor(Seconds(30));  // the pending answers find it gone
    session.userUnlocks();
    for (int i = 0; i < 30; ++i) {
        monitor.handle(Event::rssi(i < 10 ? -60 : -80));
        world.runFor(Seconds(1));
    }
    EXPECT_EQ(session.lockActions(), 0);
    EXPECT_FALSE(session.isLocked());
    EXPECT_TRUE(snapshots.empty());
}

TEST(StatusTime, MediumTimeStyleInTheGivenLocaleAndZone) {
    const auto noonUtc = VelmorandCore::Date::fromUnix(1'772'366'400);  // 2026-03-01 12:00:00 UTC
    EXPECT_EQ(mediumTimeFormatter("en_US", "UTC")(noonUtc), "12:00:00\u202FPM");
    EXPECT_EQ(mediumTimeFormatter("de_DE", "Europe/Berlin")(noonUtc), "13:00:00");
}

TEST(StatusTime, ShortTimeStyleDropsTheSeconds) {
    const auto noonUtc = VelmorandCore::Date::fromUnix(1'772'366'430);  // 2026-03-01 12:00:30 UTC
    EXPECT_EQ(shortTimeFormatter("en_US", "UTC")(noonUtc), "12:00\u202FPM");
    EXPECT_EQ(shortTimeFormatter("de_DE", "Europe/Berlin")(noonUtc), "13:00");
}

}  // namespace
