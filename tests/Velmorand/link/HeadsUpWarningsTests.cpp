#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Velmorand/link/HeadsUpWorld.hpp"

using namespace Velmorand;

namespace {

using HeadsUpWarningsTest = test::HeadsUpWorld;

// The usual signal at unlocks, from enough samples for it to count.
VelmorandCore::PresenceProfile usualSignal(double signal, VelmorandCore::Date now) {
    VelmorandCore::PresenceProfile profile;
    for (int i = 0; i < 20; ++i) profile.recordUnlock(now - VelmorandCore::Seconds(60 + i), signal);
    return profile;
}

TEST_F(HeadsUpWarningsTest, TheWarningLevelLiesOneToTwelveDecibelsAboveTheLockLevel) {
    struct Case {
        std::optional<double> usual;
        double warn;
    };
    for (const Case& row : {Case{std::nullopt, -67}, Case{-50, -63}, Case{-80, -74}}) {
        SCOPED_TRACE(row.usual.value_or(0));
        learning.presence =
            row.usual ? usualSignal(*row.usual, world.clock().wall()) : VelmorandCore::PresenceProfile();
        tick();
        EXPECT_EQ(learning.levels.back().lock, -75);
        EXPECT_EQ(learning.levels.back().watch, -65);
        EXPECT_EQ(learning.levels.back().warn, row.warn);
    }
}

TEST_F(HeadsUpWarningsTest, TheWarningMinimumFollowsWhetherThePhoneCanWarn) {
    tick();
    EXPECT_EQ(monitor.warningMinimum().value(), Seconds(10));
    coordinator->canWarn = [] { return false; };
    tick();
    EXPECT_EQ(monitor.warningMinimum().value(), Seconds(0));
    coordinator->canWarn = nullptr;
    tick();
    EXPECT_EQ(monitor.warningMinimum().value(), Seconds(0));
}

// Only a stored Boolean false hides the adaptive level from the engine; the chart's mark keeps it.
TEST_F(HeadsUpWarningsTest, TheAdaptiveLevelReachesTheEngineUnlessSwitchedOff) {
    learning.adaptive = -70;
    struct Case {
        std::optional<std::string> stored;
        std::optional<double> engine;
    };
    for (const Case& row : {Case{std::nullopt, -70}, Case{"true", -70}, Case{"\"false\"", -70}, Case{"false", {}}}) {
        SCOPED_TRACE(row.stored.value_or("(missing)"));
        if (row.stored) store->setData(HeadsUpWarnings::adaptiveLockEnabledKey, *row.stored);
        tick();
        EXPECT_EQ(monitor.adaptiveLevel().value(), row.engine);
        EXPECT_EQ(learning.levels.back().adaptive, -70);
    }
}

TEST_F(HeadsUpWarningsTest, AWarningBeforeTheLockTimerGoesToThePhoneAndIsLogged) {
    // A lock delay of 6 s, and readings 0.4 s before the tick: the deadline is 5.6 s away.
    VelmorandCore::Settings settings = VelmorandCore::Settings::standard();
    settings.farDelay = 6;
    monitor.setSettings(settings);
    learning.adaptive = -70;
    armNear();
    world.runFor(Seconds(0.6));
    for (int i = 0; i < 30; ++i) monitor.handle(Event::rssi(-72.4));
    ASSERT_TRUE(monitor.status().value().lockDeadline);
    world.runFor(Seconds(0.4));
    logs.notes.clear();
    tick();

    const std::uint16_t id = lastWarningID().value_or(0);
    EXPECT_EQ(lastFrame(), "0C 01 01 " + idBytes(id));
    EXPECT_EQ(lastLine("heads-up sent"), (Diagnostics::Fields{{"trigger", "lock-timer"},
                                                              {"signal", "-72"},
                                                              {"lockLevel", "-75"},
                                                              {"warnLevel", "-67"},
                                                              {"lockIn", "5s"}}));
    EXPECT_EQ(logs.notes, std::vector<std::string>{"# heads-up " + std::to_string(id) + " sent"});
    EXPECT_EQ(markKinds().back(), MarkKind::sent);
    EXPECT_EQ(monitor.warningSentAt().value(), world.clock().uptime());
    const auto card = coordinator->card().value();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->headline, VelmorandCore::MacWarningCard::Headline::lockingIn(10));  // held for the minimum
}

TEST_F(HeadsUpWarningsTest, UnsentWarningsAreReportedAtMostOnceInTenSecondsButEachIssueIsKept) {
    phoneTakes = false;
    blocker = HeadsUpIssue::noConnection;
    armNear();
    for (int i = 0; i < 30 && headsUps.empty(); ++i) {
        monitor.handle(Event::rssi(-72));
        tick();
        world.runFor(Seconds(1));
    }
    ASSERT_EQ(headsUps.size(), 1u);
    const std::uint16_t first = headsUps[0].id;
    world.runFor(Seconds(3));
    monitor.handle(Event::rssi(-72));
    tick();  // 4 s after the first
    ASSERT_EQ(headsUps.size(), 2u);
    EXPECT_NE(headsUps[1].id, first);

    EXPECT_EQ(notesOf("# heads-up "), 1u);
    EXPECT_EQ(notesOf("# heads-up " + std::to_string(first) + " not sent: no connection to the iPhone"), 1u);
    EXPECT_EQ(linesOf("heads-up not sent"), 1u);
    EXPECT_EQ(lastLine("heads-up not sent"), (Diagnostics::Fields{{"why", "noConnection"}}));
    EXPECT_EQ(marksOf(MarkKind::notSent), 1);
    EXPECT_EQ(monitor.warningSentAt().value(), std::nullopt);

    // From 10 s after the first, the next is reported again.
    blocker.reset();
    world.runFor(Seconds(6));
    monitor.handle(Event::rssi(-72));
    tick();
    EXPECT_EQ(linesOf("heads-up not sent"), 2u);
    EXPECT_EQ(lastLine("heads-up not sent"), (Diagnostics::Fields{{"why", "unknown"}}));
    EXPECT_EQ(logs.notes.back(), "# heads-up " + std::to_string(headsUps.back().id) + " not sent: no reason found");

    // 58 s after the second the first is older than a lock decision remembers: the issue it
    // names is the second's.
    world.runFor(Seconds(52));
    coordinator->handleLockDecision(VelmorandCore::LockReason::signalFar);
    EXPECT_EQ(lastLine("lock decided").value()[2], (std::pair<std::string, std::string>{"why", "noConnection"}));
}

TEST_F(HeadsUpWarningsTest, TheLockTimerLeavesMarksAsItStartsAndResets) {
    armNear();
    for (int i = 0; i < 4; ++i) second(-85);
    for (int i = 0; i < 8; ++i) second(-50);
    EXPECT_EQ(markKinds(), (std::vector<MarkKind>{MarkKind::sent, MarkKind::timerStarted, MarkKind::timerReset,
                                                  MarkKind::takenBack}));
}

TEST(PendingReasonName, ThePendingRuleElseHowNearTheLockLevelTheSignalIs) {
    struct Case {
        std::optional<VelmorandCore::LockReason> pending;
        std::optional<double> smoothed;
        std::string name;
    };
    const Case rows[] = {
        {VelmorandCore::LockReason::idleAway, -60, "idleAway"},
        {std::nullopt, -72, "signalFar"},
        {std::nullopt, -71.9, "earlyWarning"},
        {std::nullopt, std::nullopt, "earlyWarning"},
    };
    for (const Case& row : rows) {
        const VelmorandCore::Status status{.smoothedRSSI = row.smoothed, .pendingLockReason = row.pending};
        EXPECT_EQ(HeadsUpWarnings::pendingReasonName(status, -75), row.name) << row.name;
    }
}

}  // namespace
