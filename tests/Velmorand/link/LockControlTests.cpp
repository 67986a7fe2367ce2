#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Velmorand/link/LockControlWorld.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/StoredJson.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using Velmorand::test::hexID;
using Velmorand::test::LockControlWorld;

namespace {

PresenceValue pauseFor(std::int64_t minutes) { return PresenceValue::pause({PauseRequestMessage::Pause{minutes}}); }

}  // namespace

// The whole road, outside effects only: the readings reach the engine through the scanner, the
// coordinator locks the session, learning files the lock and the phone gets its card; the
// phone's answer comes back to learning, which moves the levels the engine then runs on.
TEST_F(LockControlWorld, AWalkAwayLocksAndTheAnswerFromThePhoneMovesTheLevels) {
    launch();
    workNear(Seconds(60));
    const auto leftAt = mark();
    walkAway(Seconds(10));
    EXPECT_EQ(linesWith("session: lock now", leftAt).size(), 0u);
    walkAway(Seconds(20));
    EXPECT_EQ(linesWith("session: lock", leftAt), (std::vector<std::string>{"session: lock now", "session: locked"}));
    EXPECT_EQ(debugNotes("Locked automatically").size(), 1u);
    EXPECT_TRUE(debugNotes("Locked automatically")
                    .at(0)
                    .ends_with("Locked automatically: the iPhone moved away. Locked with the session lock."));

    ASSERT_EQ(lockCards().size(), 1u);
    const std::uint16_t id = lockCards()[0].lockID;
    EXPECT_EQ(linesWith("phone Phone got locked"),
              std::vector<std::string>{"phone Phone got locked 02 01 " + hexID(id) + " 44 65 73 6B"});  // "Desk"
    const Json locks = fileJson(LockLearning::ledgerFile)["locks"];
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0]["id"], id);
    EXPECT_EQ(locks[0]["reason"], "signalFar");
    EXPECT_EQ(locks[0]["lockCardDelay"], 0);
    EXPECT_TRUE(locks[0]["trace"].get<std::string>().ends_with("lock,,-61,disarmed,20\n"));  // 20 s without input
    EXPECT_EQ(fileJson(UsageTracker::fileName)["total"]["autoLocks"], 1);
    EXPECT_EQ(fileJson(UsageTracker::fileName)["total"]["watchedSeconds"], 73);  // armed from 6 s to the lock at 79 s

    // Back at the desk, the user says on the phone that the lock was a mistake.
    workNear(Seconds(5));
    session.userUnlocks();
    workNear(Seconds(5));
    const auto answeredAt = mark();
    fromPhone(PresenceValue::feedback({id, LockVerdict::mistake}));
    EXPECT_EQ(linesWith("phone Phone got", answeredAt),
              (std::vector<std::string>{"phone Phone got feedback ack 03 " + hexID(id),
                                        "phone Phone got outcome 05 01 " + hexID(id) + " 02 04"}));  // 4 dB farther
    EXPECT_EQ(storedJson("engineSettings")["farThreshold"], -64);
    EXPECT_EQ(storedJson("engineSettings")["nearThreshold"], -61);
    EXPECT_EQ(fileJson(LockLearning::ledgerFile)["locks"][0]["verdict"], 1);  // a mistake
    EXPECT_EQ(fileJson(UsageTracker::fileName)["total"]["mistakes"], 1);
    const std::string journal = file(LockLearning::feedbackFile);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1);

    // The engine runs on the new levels: where it locked before, it now holds.
    workNear(Seconds(30));
    const auto secondWalk = mark();
    walkAway(Seconds(60), -62);
    EXPECT_EQ(linesWith("session: lock now", secondWalk).size(), 0u);
    walkAway(Seconds(30), -66);
    EXPECT_EQ(linesWith("session: lock now", secondWalk).size(), 1u);
}

// A pause from the phone holds every lock, keeps the display awake and is stored, also across a
// sleep; its resume gives all of it back.
TEST_F(LockControlWorld, APauseFromThePhoneHoldsLockingThroughASleepUntilItsResume) {
    launch();
    workNear(Seconds(30));
    const auto pausedAt = mark();
    fromPhone({0x14, 0x01, 0x01, 0x00, 0x3C, 0x00});  // 60 minutes
    EXPECT_EQ(linesWith("phone Phone notified", pausedAt),
              std::vector<std::string>{"phone Phone notified 14 01 01 00 3C 00"});
    EXPECT_EQ(linesWith("keep awake", pausedAt), std::vector<std::string>{"keep awake: hold (Velmorand is paused)"});
    EXPECT_TRUE(storedKey(LockPauses::savedPauseKey));

    walkAway(Seconds(60));
    world.sleepFor(Seconds(600));
    workNear(Seconds(30));
    walkAway(Seconds(60));
    EXPECT_EQ(linesWith("session: lock", pausedAt).size(), 0u);
    EXPECT_EQ(linesWith("keep awake", pausedAt).size(), 1u);  // still held after the sleep

    const auto resumedAt = mark();
    fromPhone({0x14, 0x01, 0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(linesWith("keep awake", resumedAt),
              std::vector<std::string>{"keep awake: release (Velmorand is paused)"});
    EXPECT_FALSE(storedKey(LockPauses::savedPauseKey));
    workNear(Seconds(30));
    walkAway(Seconds(30));
    EXPECT_EQ(linesWith("session: lock", resumedAt),
              (std::vector<std::string>{"session: lock now", "session: locked"}));
}

// A router the user trusts holds locking from 20 s after the computer joins it; a wake ends
// the hold at once, and on another router the next walk-away locks.
TEST_F(LockControlWorld, ATrustedNetworkHoldsLockingUntilTheComputerWakesElsewhere) {
    network.setRouter("192.0.2.1", "a4:83:e7:01:02:3f");
    launch();
    world.runFor(Seconds(1));
    control->trustedNetwork().trustCurrent();
    world.runFor(Seconds(19));
    EXPECT_EQ(file(DiagnosticsLog::fileName).find("trusted network hold on"), std::string::npos);
    world.runFor(Seconds(6));
    EXPECT_NE(file(DiagnosticsLog::fileName).find("trusted network hold on router=192.0.2.1"), std::string::npos);
    EXPECT_EQ(storedJson("trustedNetworks")["networks"][0]["routerIP"], "192.0.2.1");

    workNear(Seconds(30));
    const auto heldAt = mark();
    walkAway(Seconds(60));
    EXPECT_EQ(linesWith("session: lock", heldAt).size(), 0u);
    // The hold pauses the engine, so the walk-away never comes to a lock decision.
    EXPECT_EQ(debugNotes("not locking on this network (router 192.0.2.1)").size(), 1u);
    EXPECT_TRUE(file(DebugLogFile::fileName).ends_with(",rssi,-61,-61,paused,61\n"));

    network.setRouter("198.51.100.1", "02:00:5e:10:00:01");
    world.sleepFor(Seconds(600));
    world.runDue();
    EXPECT_NE(file(DiagnosticsLog::fileName).find("trusted network hold off"), std::string::npos);
    workNear(Seconds(30));
    const auto awayAt = mark();
    walkAway(Seconds(30));
    EXPECT_EQ(linesWith("session: lock", awayAt), (std::vector<std::string>{"session: lock now", "session: locked"}));
}

// What one run learned and a timed pause it started are there again after a relaunch.
TEST_F(LockControlWorld, ARelaunchRestoresTheLearnedLevelsAndATimedPause) {
    launch();
    workNear(Seconds(60));
    walkAway(Seconds(30));
    ASSERT_EQ(lockCards().size(), 1u);
    workNear(Seconds(5));
    session.userUnlocks();
    fromPhone(PresenceValue::feedback({lockCards()[0].lockID, LockVerdict::mistake}));
    ASSERT_EQ(storedJson("engineSettings")["farThreshold"], -64);
    workNear(Seconds(30));
    fromPhone(pauseFor(30));
    workNear(Seconds(300));

    quit();
    const auto relaunchedAt = mark();
    launch();
    phone->returnToRange();
    workNear(Seconds(30));
    EXPECT_EQ(storedJson("engineSettings")["farThreshold"], -64);
    EXPECT_EQ(linesWith("keep awake", relaunchedAt),
              std::vector<std::string>{"keep awake: hold (Velmorand is paused)"});
    EXPECT_NE(file(DiagnosticsLog::fileName).find("pause restored after a restart"), std::string::npos);
    walkAway(Seconds(60));
    EXPECT_EQ(linesWith("session: lock", relaunchedAt).size(), 0u);

    // The pause ends on its own at its end time, and the learned levels decide the next walk-away.
    workNear(Seconds(25 * 60));
    EXPECT_EQ(linesWith("keep awake", relaunchedAt).back(), "keep awake: release (Velmorand is paused)");
    EXPECT_FALSE(storedKey(LockPauses::savedPauseKey));
    const auto walkAt = mark();
    walkAway(Seconds(60), -62);
    EXPECT_EQ(linesWith("session: lock", walkAt).size(), 0u);
    walkAway(Seconds(30), -66);
    EXPECT_EQ(linesWith("session: lock", walkAt), (std::vector<std::string>{"session: lock now", "session: locked"}));
}

// An earlier version may have stored a lock level no reading reaches. The launch raises it to
// -90 as a learned change, and undoing that change does not bring the old level back.
TEST_F(LockControlWorld, ALockLevelStoredUnderMinusNinetyIsRaisedAtLaunchForGood) {
    {
        auto store = world.openKeyValueStore();
        Settings stored = Settings::macDefault();
        stored.farThreshold = -103;
        stored.nearThreshold = -100;
        ASSERT_TRUE(saveJson(*store, "engineSettings", stored));
        world.runDue();
    }
    launch();
    EXPECT_EQ(storedJson("engineSettings")["farThreshold"], -90);
    EXPECT_EQ(storedJson("engineSettings")["nearThreshold"], -87);
    EXPECT_EQ(debugNotes("safety"),
              std::vector<std::string>{"# safety: settings adjusted because Velmorand started: lock -103 to -90 dBm, "
                                       "watch -100 to -87 dBm, lock after 10 to 10 s"});

    ASSERT_TRUE(control->learning().hasUndoableChange());
    control->learning().undoLearnedChange();
    EXPECT_EQ(debugNotes("undone").size(), 1u);
    EXPECT_EQ(storedJson("engineSettings")["farThreshold"], -90);
    EXPECT_EQ(storedJson("engineSettings")["nearThreshold"], -87);
}

// With the lock notice off the lock is still filed, but the phone gets no card.
TEST_F(LockControlWorld, WithTheLockNoticeOffALockIsFiledWithoutACard) {
    launch();
    preferences->setLockNoticeEnabled(false);
    workNear(Seconds(60));
    walkAway(Seconds(30));
    EXPECT_EQ(linesWith("session: lock now").size(), 1u);
    EXPECT_EQ(fileJson(LockLearning::ledgerFile)["locks"].size(), 1u);
    EXPECT_TRUE(lockCards().empty());
}

// The test card from the settings goes to the phone even with the lock notice off, for a lock
// filed as a test that locked nothing.
TEST_F(LockControlWorld, ATestLockCardIsFiledAndSentWhateverTheLockNotice) {
    launch();
    preferences->setLockNoticeEnabled(false);
    workNear(Seconds(10));
    control->sendTestLockCard();
    world.runFor(Seconds(1));
    EXPECT_TRUE(linesWith("session: lock now").empty());
    ASSERT_EQ(lockCards().size(), 1u);
    const Json locks = fileJson(LockLearning::ledgerFile)["locks"];
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0]["id"], lockCards()[0].lockID);
    EXPECT_EQ(locks[0]["reason"], "test");
    EXPECT_EQ(linesWith("phone Phone got locked"),
              std::vector<std::string>{"phone Phone got locked 02 01 " + hexID(lockCards()[0].lockID) +
                                       " 44 65 73 6B"});  // "Desk"
}

// A pause that ends when the user is back ends on the one-second tick, once the phone has
// stayed near for the arm delay.
TEST_F(LockControlWorld, APauseUntilTheUserIsBackEndsOnTheTickOnceThePhoneStaysNear) {
    launch();
    walkAway(Seconds(30), -70);
    control->lock().startPause(60, PauseInitiator::phone, "", true);
    world.runFor(Seconds(30));
    EXPECT_TRUE(storedKey(LockPauses::savedPauseKey));
    EXPECT_TRUE(debugNotes("you are back").empty());
    workNear(Seconds(30));
    EXPECT_EQ(debugNotes("you are back").size(), 1u);
    EXPECT_FALSE(storedKey(LockPauses::savedPauseKey));
}

// The user turns the lock notice off while a heads-up is out, and the lock comes: no lock card
// goes out, so the take-back that waited for the lock is sent on its own, once.
TEST_F(LockControlWorld, WithTheLockNoticeOffTheWaitingTakeBackGoesOutInPlaceOfTheCard) {
    launch();
    session.setLockDelay(Seconds(3));
    workNear(Seconds(60));
    walkAway(Seconds(19));
    const auto warnings = linesWith("phone Phone got heads-up");
    ASSERT_EQ(warnings.size(), 1u);
    const std::string id = warnings[0].substr(warnings[0].size() - 5);  // "09 A2"
    EXPECT_EQ(warnings[0], "phone Phone got heads-up 0C 01 01 " + id);

    preferences->setLockNoticeEnabled(false);
    walkAway(Seconds(11));
    EXPECT_EQ(linesWith("session: locked").size(), 1u);
    EXPECT_TRUE(lockCards().empty());
    EXPECT_EQ(linesWith("phone Phone got heads-up"),
              (std::vector<std::string>{warnings[0], "phone Phone got heads-up 0C 01 02 " + id}));
    EXPECT_EQ(control->lock().takeDeferredTakeBack(), std::nullopt) << "cleared once sent";

    session.userUnlocks();  // the lock's end settles what still waits: nothing
    workNear(Seconds(5));
    EXPECT_EQ(linesWith("phone Phone got heads-up").size(), 2u);
}
