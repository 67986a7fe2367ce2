#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Velmorand/link/CoordinatorWorld.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using VelmorandCore::DebugLogRecord;
using VelmorandCore::Event;
using VelmorandCore::PauseInitiator;
using VelmorandCore::PauseNoticeMessage;
using VelmorandCore::Phase;
using VelmorandCore::Seconds;

namespace {

constexpr double minute = 60;

class LockPausesTest : public test::CoordinatorWorld {
protected:
    struct Heard {
        double at;  // uptime
        std::vector<std::uint8_t> frame;
    };
    std::vector<Heard> notices;
    int pauseEvents = 0;
    int resumeEvents = 0;

    void SetUp() override {
        CoordinatorWorld::SetUp();
        monitor.onRecord = [this](const DebugLogRecord& record) {
            if (record.kind == Event::Kind::pause) ++pauseEvents;
            if (record.kind == Event::Kind::resume) ++resumeEvents;
        };
        listen();
    }

    void listen() {
        coordinator->pauses().onPauseNotice = [this](const PauseNoticeMessage& notice) {
            notices.push_back({uptime(), notice.encode()});
        };
    }

    void relaunch() {
        coordinator.reset();
        monitor.handle(Event::resume());  // the new app's engine starts unpaused
        launch();
        listen();
        coordinator->restorePause();
        world.runDue();
    }

    bool stored() const { return store->data(LockPauses::savedPauseKey).has_value(); }
    long holds() const {
        const auto& lines = world.transcript();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.ends_with("keep awake: hold (Velmorand is paused)");
        });
    }
};

// Every timed pause keeps the display awake, whoever started it; only the phone's own pauses
// and open-ended ones from the computer go unannounced.
TEST_F(LockPausesTest, AStartHoldsTheDisplayForATimedPauseAndAnnouncesWhatThePhoneDidNotAskFor) {
    struct Row {
        std::optional<std::int64_t> minutes;
        PauseInitiator initiator;
        const char* label;
        bool keepsAwake;
        std::optional<const char*> notice;
        const char* note;
    };
    const Row rows[] = {
        {60, PauseInitiator::phone, "", true, std::nullopt, "# paused for 60 min by phone"},
        {std::nullopt, PauseInitiator::mac, "", false, std::nullopt, "# paused until turned off by mac"},
        {30, PauseInitiator::app, "", true, "0B 01 01 00 1E 02", "# paused for 30 min by app"},
        {15, PauseInitiator::mac, "", true, "0B 01 01 00 0F 00", "# paused for 15 min by mac"},
        {std::nullopt, PauseInitiator::app, "Claude", false, "0B 01 01 00 00 02 43 6C 61 75 64 65",
         "# paused until turned off by app (Claude)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        coordinator->startPause(row.minutes, row.initiator, row.label, false);
        world.runFor(Seconds(1));
        EXPECT_EQ(phase(), Phase::paused);
        EXPECT_EQ(keepAwake.isHolding(), row.keepsAwake);
        EXPECT_EQ(logs.notes.back(), row.note);
        ASSERT_EQ(notices.size(), row.notice ? 1u : 0u);
        if (row.notice) {
            EXPECT_EQ(notices[0].frame, VelmorandCore::test::hex(*row.notice));
        }
        EXPECT_TRUE(stored());

        coordinator->endPause(false);
        world.runDue();
        EXPECT_NE(phase(), Phase::paused);
        EXPECT_FALSE(keepAwake.isHolding());
        EXPECT_EQ(logs.notes.back(), "# resumed by user");
        EXPECT_FALSE(stored());
        notices.clear();
    }
    EXPECT_EQ(holds(), 3);
    EXPECT_EQ(notices.size(), 0u);  // a pause ended by the user sends nothing
}

TEST_F(LockPausesTest, AReplacedPauseGivesTheEngineOnePauseAndTheDisplayOneHold) {
    coordinator->startPause(60, PauseInitiator::phone, "", false);
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    world.runDue();
    EXPECT_EQ(pauseEvents, 1);
    EXPECT_EQ(holds(), 1);
    EXPECT_EQ(coordinator->pause().value().initiator, PauseInitiator::mac);

    coordinator->startPause(std::nullopt, PauseInitiator::mac, "", false);  // open-ended: the hold goes
    world.runDue();
    EXPECT_FALSE(keepAwake.isHolding());
    EXPECT_EQ(pauseEvents, 1);
}

TEST_F(LockPausesTest, ARefusedHoldIsAskedForAgainAtTheNextStart) {
    keepAwake.refuseHolds(true);
    coordinator->startPause(60, PauseInitiator::mac, "", false);
    world.runDue();
    EXPECT_FALSE(keepAwake.isHolding());
    keepAwake.refuseHolds(false);
    coordinator->startPause(60, PauseInitiator::mac, "", false);
    world.runDue();
    EXPECT_TRUE(keepAwake.isHolding());
    EXPECT_EQ(holds(), 1);  // and one refused
}

TEST_F(LockPausesTest, ATimedPauseExpiresWithinFiveSecondsAndOnlyALongOneIsAnnounced) {
    struct Row {
        std::int64_t minutes;
        std::optional<const char*> ended;
    };
    for (const Row row : {Row{10, std::nullopt}, Row{20, "0B 01 02 00 14 01"}}) {
        SCOPED_TRACE(row.minutes);
        coordinator->startPause(row.minutes, PauseInitiator::phone, "", false);
        const double end = uptime() + static_cast<double>(row.minutes) * minute;
        world.runFor(Seconds(static_cast<double>(row.minutes) * minute - 1));
        EXPECT_EQ(phase(), Phase::paused);
        world.runFor(Seconds(6));
        EXPECT_NE(phase(), Phase::paused);
        EXPECT_FALSE(coordinator->pause().value().isPaused);
        EXPECT_FALSE(keepAwake.isHolding());
        EXPECT_FALSE(stored());
        EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# pause ended on its own"), logs.notes.end());
        ASSERT_EQ(notices.size(), row.ended ? 1u : 0u);
        if (row.ended) {
            EXPECT_EQ(notices[0].frame, VelmorandCore::test::hex(*row.ended));
            EXPECT_GE(notices[0].at, end);
            EXPECT_LE(notices[0].at, end + 5);
        }
        notices.clear();
    }
}

// The continuous clock counts through sleep, so a pause that ended in sleep ends at the wake.
TEST_F(LockPausesTest, APauseThatEndedDuringSleepEndsAtTheWake) {
    coordinator->startPause(15, PauseInitiator::mac, "", false);
    world.sleepFor(Seconds(20 * minute));
    world.runFor(Seconds(0.5));
    EXPECT_FALSE(coordinator->pause().value().isPaused);
}

TEST_F(LockPausesTest, AnOpenEndedPauseRemindsAfterAnHourThenEverySixHours) {
    coordinator->startPause(std::nullopt, PauseInitiator::mac, "", false);
    const double start = uptime();
    world.runFor(Seconds(7 * 60 * minute + 5));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].frame, VelmorandCore::test::hex("0B 01 03 00 3C 00"));
    EXPECT_LE(notices[0].at - start, 60 * minute + 5);
    EXPECT_EQ(notices[1].frame, VelmorandCore::test::hex("0B 01 03 01 A4 00"));  // 420 minutes
    // The reminder is stored, so a restart does not repeat it.
    const auto saved = VelmorandCore::decodeJson<VelmorandCore::SavedPause>(*store->data(LockPauses::savedPauseKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state, coordinator->pause().value());
    EXPECT_TRUE(saved->state.remindedAt);
}

TEST_F(LockPausesTest, OnlyATimedPauseIsExtended) {
    coordinator->startPause(std::nullopt, PauseInitiator::phone, "", false);
    const auto openEnded = coordinator->pause().value();
    coordinator->extendPause(30);
    EXPECT_EQ(coordinator->pause().value(), openEnded);
    EXPECT_NE(logs.notes.back(), "# pause extended by 30 min");

    coordinator->startPause(30, PauseInitiator::phone, "", false);
    coordinator->extendPause(30);
    EXPECT_EQ(logs.notes.back(), "# pause extended by 30 min");
    EXPECT_EQ(coordinator->pause().value().minutesLeft(world.clock().wall()), 60);
    const auto saved = VelmorandCore::decodeJson<VelmorandCore::SavedPause>(*store->data(LockPauses::savedPauseKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state.endsAt, coordinator->pause().value().endsAt);
    EXPECT_TRUE(notices.empty());
}

TEST_F(LockPausesTest, ATimedPauseComesBackAfterARestartWithItsHold) {
    coordinator->startPause(60, PauseInitiator::phone, "", false);
    world.runFor(Seconds(10 * minute));
    const auto before = coordinator->pause().value();
    logs.lines.clear();
    coordinator.reset();
    EXPECT_FALSE(keepAwake.isHolding());  // the app that quit gave it back

    relaunch();
    EXPECT_EQ(coordinator->pause().value(), before);
    EXPECT_TRUE(keepAwake.isHolding());
    EXPECT_EQ(phase(), Phase::paused);
    // Started at 06:13:20 UTC, so it ends at 07:13.
    EXPECT_EQ(logs.notes.back(), "# pause restored after Velmorand restarted, ends at 7:13\u202FAM");
    EXPECT_EQ(diagnosticsEvents(), std::vector<std::string>{"pause restored after a restart"});
    EXPECT_TRUE(stored());

    world.runFor(Seconds(50 * minute + 5));  // its task runs again
    EXPECT_FALSE(coordinator->pause().value().isPaused);
    EXPECT_EQ(notices.size(), 1u);
}

// An open-ended pause survives only a restart of the app: a boot time that moved means the
// computer restarted.
TEST_F(LockPausesTest, ARestoreDropsAPauseThatNoLongerAppliesAndRemovesIt) {
    struct Row {
        const char* name;
        std::optional<std::int64_t> minutes;
        double bootMoved;  // seconds the computer's boot time moved while the app was gone
        double gone;       // seconds the app was gone
        bool restored;
    };
    const Row rows[] = {
        {"open-ended, same boot", std::nullopt, 100, 60, true},
        {"open-ended, boot times 300 s apart", std::nullopt, 300, 60, false},
        {"timed, after a restart of the computer", 60, 300, 60, true},
        {"timed, expired while gone", 10, 0, 11 * minute, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator->startPause(row.minutes, PauseInitiator::mac, "", false);
        coordinator.reset();
        world.runFor(Seconds(row.gone));
        world.stepWallClock(Seconds(row.bootMoved));
        logs.lines.clear();
        relaunch();
        EXPECT_EQ(coordinator->pause().value().isPaused, row.restored);
        EXPECT_EQ(phase() == Phase::paused, row.restored);
        EXPECT_EQ(stored(), row.restored);
        EXPECT_EQ(logs.lines.size(), row.restored ? 1u : 0u);
        coordinator->endPause(false);
    }
}

TEST_F(LockPausesTest, UnreadableStoredPauseIsRemovedAndARunningPauseIsKept) {
    store->setData(LockPauses::savedPauseKey, "{\"state\":");
    relaunch();
    EXPECT_FALSE(coordinator->pause().value().isPaused);
    EXPECT_FALSE(stored());

    world.stepWallClock(Seconds(0.4));  // the boot time is stored in whole seconds
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    const auto running = coordinator->pause().value();
    store->setData(LockPauses::savedPauseKey, "{}");
    coordinator->restorePause();
    EXPECT_EQ(coordinator->pause().value(), running);
    const auto saved = VelmorandCore::decodeJson<VelmorandCore::SavedPause>(*store->data(LockPauses::savedPauseKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state, running);
    EXPECT_EQ(saved->bootTime.unixSeconds(), std::floor(world.clock().bootTime()->unixSeconds()));
    EXPECT_NE(saved->bootTime, *world.clock().bootTime());
}

TEST_F(LockPausesTest, ReleasingTheHoldWhilePausedDoesNotResumeTheEngine) {
    coordinator->setNetworkHold(true, std::nullopt);
    EXPECT_EQ(phase(), Phase::paused);
    coordinator->setNetworkHold(true, "192.168.1.1");  // no change, nothing happens
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    coordinator->setNetworkHold(false, "192.168.1.1");
    EXPECT_EQ(phase(), Phase::paused);
    EXPECT_EQ(resumeEvents, 0);
    coordinator->endPause(false);
    EXPECT_NE(phase(), Phase::paused);

    // And the other way round: ending a pause under the hold keeps the engine paused.
    coordinator->setNetworkHold(true, "10.0.0.1");
    coordinator->startPause(30, PauseInitiator::mac, "", false);
    coordinator->endPause(false);
    EXPECT_EQ(phase(), Phase::paused);
    EXPECT_EQ(resumeEvents, 1);

    EXPECT_EQ(logs.lines, (std::vector<std::pair<std::string, Diagnostics::Fields>>{
                              {"trusted network hold on", {{"router", "-"}}},
                              {"trusted network hold off", {{"router", "192.168.1.1"}}},
                              {"trusted network hold on", {{"router", "10.0.0.1"}}},
                          }));
    EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# not locking on this network (router ?)"),
              logs.notes.end());
    EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# left the trusted network: locking is back"),
              logs.notes.end());
}

// The user must stay near, connected, for the whole arm delay without a break.
TEST_F(LockPausesTest, AnEndsWhenBackPauseEndsAfterTheArmDelayNearWithoutABreak) {
    coordinator->startPause(60, PauseInitiator::phone, "", true);
    const double armDelay = monitor.settings().value().armDelay;
    ASSERT_GT(armDelay, 3);
    std::optional<double> nearSince;
    std::optional<double> endedAt;
    const auto second = [&](Event event) {
        monitor.handle(event);
        const auto& status = monitor.status().value();
        const bool near = status.isConnected && status.proximity == VelmorandCore::Proximity::near;
        if (!near) nearSince.reset();
        if (near && !nearSince) nearSince = uptime();
        coordinator->endPauseWhenBack(world.clock().uptime());
        if (!coordinator->pause().value().isPaused && !endedAt) endedAt = uptime();
        world.runFor(Seconds(1));
    };
    for (int i = 0; i < 4; ++i) second(Event::rssi(-60));
    second(Event::connectionLost());  // a break: the count starts again
    ASSERT_FALSE(nearSince);
    for (int i = 0; i < 120 && !endedAt; ++i) second(Event::rssi(-60));
    ASSERT_TRUE(endedAt && nearSince);
    EXPECT_GE(*endedAt - *nearSince, armDelay);
    EXPECT_LT(*endedAt - *nearSince, armDelay + 1);
    EXPECT_EQ(logs.notes[logs.notes.size() - 2], "# you are back: the pause for this lock ends");
    EXPECT_EQ(logs.notes.back(), "# resumed by user");
    EXPECT_TRUE(notices.empty());
}

}  // namespace
