/*
 * Tests the short-lived records LockLearning keeps, and its persisted lock ledger. Automatic lock
 * times match within ten seconds either side. Heads-up marks, level marks and the debug trace are
 * pruned and read back over a two-minute window. Each lock is filed under a distinct non-zero id,
 * in a ledger capped at thirty that is written to a file on each change. A final test wires a
 * LockCoordinator, a ProximityMonitor and simulated session and keep-awake services to learning,
 * to show locks and held heads-up answers reaching the ledger.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LearningWorld.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using VelmorandCore::test::at;
using Kind = DebugLogRecord::Kind;
using Mark = LockLearning::HeadsUpMark;

namespace {

using LockLearningRecordsTest = Velmorand::test::LearningWorld;

// Gives every snapshot the same fixed values, so the ledger test can check that each field is
// carried into the filed lock.
LockSnapshot snapshotOf(std::string reason, Date date) {
    return LockSnapshot{.reason = std::move(reason),
                        .at = date,
                        .settings = Settings::standard(),
                        .smoothed = -81.25,
                        .raw = -83,
                        .trace = "time,event,rssi,smoothed,phase,idle\n",
                        .headsUpLead = 4.5,
                        .headsUpIssue = HeadsUpIssue::noConnection};
}

TEST_F(LockLearningRecordsTest, AnAutomaticLockCountsForTenSecondsEitherSide) {
    // Counts within 10 s either side of the noted time: 90 and 110 count, 89.5 and 110.5 do not.
    launch().noteAutomaticLock(at(100));
    for (const auto& [time, counts] :
         std::vector<std::pair<double, bool>>{{100, true}, {90, true}, {110, true}, {89.5, false}, {110.5, false}}) {
        EXPECT_EQ(learning->wasAutomaticLock(at(time)), counts) << time;
    }
    learning->noteAutomaticLock(at(220));  // exactly 120 s later: the first stays
    // Now the lock at 100 is 120.5 s older than the newest and is dropped, while the lock at 220
    // stays.
    learning->noteAutomaticLock(at(220.5));
    EXPECT_EQ(learning->automaticLockTimes(), (std::vector<Uptime>{at(220), at(220.5)}));
}

TEST_F(LockLearningRecordsTest, MarksKeepTwoMinutesAndWindowsReadTwoMinutesBack) {
    launch();
    learning->addHeadsUpMark(Mark::Kind::sent, at(0));
    learning->addHeadsUpMark(Mark::Kind::notSent, at(0.5));
    // The mark at 0.5 is exactly 120 s old and is kept; the mark at 0 is dropped.
    learning->addHeadsUpMark(Mark::Kind::timerStarted, at(120.5));  // the first is now 120.5 s older
    EXPECT_EQ(learning->recentHeadsUpMarks(at(120.5)),
              (std::vector<Mark>{{at(0.5), Mark::Kind::notSent}, {at(120.5), Mark::Kind::timerStarted}}));
    // Reading at 200 looks back to 80, so only the mark at 120.5 remains.
    EXPECT_EQ(learning->recentHeadsUpMarks(at(200)), (std::vector<Mark>{{at(120.5), Mark::Kind::timerStarted}}));

    const LockLearning::LevelMark first{.time = at(10), .lock = -75, .watch = -65, .warn = -70};
    const LockLearning::LevelMark second{.time = at(70), .lock = -75, .watch = -65, .warn = -70, .adaptive = -72};
    learning->addLevelMark(first);
    learning->addLevelMark(second);
    // At 130 the mark at 10 is exactly 120 s back and still counts; at 131 it falls out.
    EXPECT_EQ(learning->recentLevels(at(130)), (std::vector<LockLearning::LevelMark>{first, second}));
    EXPECT_EQ(learning->recentLevels(at(131)), std::vector<LockLearning::LevelMark>{second});
}

TEST_F(LockLearningRecordsTest, RecordsAreKeptTwoMinutesAndReadBackByKind) {
    launch();
    const std::vector<DebugLogRecord> records{
        DebugLogRecord(at(0), Kind::rssi, -60, -60, Phase::armed),
        DebugLogRecord(at(10), Kind::screenLocked),
        DebugLogRecord(at(20), Kind::tick),
        DebugLogRecord(at(30), Kind::rssi, -70, -65, Phase::armed),
        DebugLogRecord(at(40), Kind::screenUnlocked),
        DebugLogRecord(at(130), Kind::rssi, -72, -66, Phase::armed),
    };
    for (const auto& record : records) learning->record(record);
    // The reading at 0 is pruned; the screen lock at 10, exactly 120 s before the last record, is
    // kept.
    EXPECT_EQ(learning->trace().records().size(), 5u);  // the first is more than 120 s older than the last
    // recentTrace returns only the RSSI readings in the window, and recentScreenEvents only the
    // lock and unlock events. At 30 the unlock at 40 still lies in the future, so only the lock at
    // 10 is returned.
    EXPECT_EQ(learning->recentTrace(at(130)), (std::vector<DebugLogRecord>{records[3], records[5]}));
    EXPECT_EQ(learning->recentScreenEvents(at(130)), (std::vector<DebugLogRecord>{records[1], records[4]}));
    EXPECT_EQ(learning->recentScreenEvents(at(30)), std::vector<DebugLogRecord>{records[1]});
}

TEST_F(LockLearningRecordsTest, EachLockIsFiledUnderAFreshIdAndTheLedgerKeepsThirty) {
    launch();
    std::vector<std::uint16_t> ids;
    // Files 31 locks one second apart: every id must differ and none may be 0.
    for (int i = 0; i < 31; ++i) ids.push_back(learning->recordLock(snapshotOf("signalFar", now() + Seconds(i))));
    EXPECT_EQ(std::set<std::uint16_t>(ids.begin(), ids.end()).size(), 31u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
    const auto& locks = learning->ledger().locks;
    // Only 30 are kept, so the first lock filed is gone, and the stored ledger matches memory.
    ASSERT_EQ(locks.size(), 30u);
    EXPECT_EQ(locks.front().id(), ids[1]);
    EXPECT_EQ(locks.back().id(), ids[30]);
    EXPECT_EQ(storedLedger(), learning->ledger());

    const auto& last = locks.back();
    // The reason string becomes a typed lock reason, and the heads-up lead becomes Seconds.
    // Verdict and lock-card delay start empty.
    EXPECT_EQ(last.reason, ContextReason::lock(LockReason::signalFar));
    EXPECT_EQ(last.at, now() + Seconds(30));
    EXPECT_EQ(last.smoothed, -81.25);
    EXPECT_EQ(last.raw, -83.0);
    EXPECT_EQ(last.headsUpLead, Seconds(4.5));
    EXPECT_EQ(last.headsUpIssue, HeadsUpIssue::noConnection);
    EXPECT_EQ(last.verdict, std::nullopt);
    EXPECT_EQ(last.lockCardDelay, std::nullopt);
}

TEST_F(LockLearningRecordsTest, TheLockCardDelayIsStoredAndTheFileRewrittenEvenForAnUnknownId) {
    launch();
    const auto id = learning->recordLock(snapshotOf("fastDrop", now()));
    // The delay is written to the stored ledger right away.
    learning->updateLedgerEntry(id, Seconds(2.5));
    EXPECT_EQ(storedLedger()->locks[0].lockCardDelay, Seconds(2.5));
    ASSERT_FALSE(world.files().replace(LockLearning::ledgerFile, "damaged"));
    // Even for an id that matches no lock, the damaged file is rewritten to match the ledger in
    // memory.
    learning->updateLedgerEntry(static_cast<std::uint16_t>(id + 1), Seconds(-1));
    EXPECT_EQ(storedLedger(), learning->ledger());
}

TEST_F(LockLearningRecordsTest, LedgerViewsLeaveOutHeadsUpAnswers) {
    storeLedger({
        lockOf(1, "signalFar", -80),
        lockOf(2, "idleAway", -70),
        lockOf(3, "earlyWarning", -60),
        lockOf(4, "earlyWarning", -60),
    });
    launch();
    const auto idsOf = [](const std::vector<LockContext>& locks) {
        std::vector<std::uint16_t> ids;
        for (const auto& lock : locks) ids.push_back(lock.id());
        return ids;
    };
    // Views skip the earlyWarning entries: ledgerLocks(n) gives the last n remaining locks, oldest
    // first.
    EXPECT_EQ(idsOf(learning->ledgerLocks(1)), std::vector<std::uint16_t>{2});
    EXPECT_EQ(idsOf(learning->ledgerLocks(10)), (std::vector<std::uint16_t>{1, 2}));
    // lockOf files locks 30 s before now, so the latest lock stays available up to 90 s from now,
    // and not at 90.5 s.
    EXPECT_EQ(learning->latestLock(now())->id(), 2);  // filed 30 s ago
    EXPECT_EQ(learning->latestLock(now() + Seconds(90))->id(), 2);
    EXPECT_EQ(learning->latestLock(now() + Seconds(90.5)), std::nullopt);
}

// The coordinator takes its lock traces from learning, and an answer held during a lock reaches
// learning once the lock is filed.
TEST_F(LockLearningRecordsTest, TheCoordinatorFilesItsLocksAndHeldAnswersWithLearning) {
    SimSessionLock session{world};
    SimKeepAwake keepAwake{world};
    // Reads time from the simulated clock, so the monitor's timing follows world.runFor.
    ProximityMonitor monitor{Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(),
                             [this] { return world.clock().uptime(); }};
    launch();
    // Every record the monitor makes goes into learning, so the coordinator's lock traces come
    // from there.
    monitor.onRecord = [this](const DebugLogRecord& record) { learning->record(record); };
    LockCoordinator coordinator{coordinatorPorts(session, keepAwake, monitor)};
    std::optional<std::uint16_t> filed;
    coordinator.onVelmorandLocked = [&](const LockSnapshot& snapshot) { filed = learning->recordLock(snapshot); };
    std::optional<std::uint16_t> warned;
    // Keeps the id of the warning heads-up so it can be answered during the lock.
    coordinator.onHeadsUp = [&](const HeadsUpMessage& message) {
        if (message.kind == HeadsUpMessage::Kind::warning) warned = message.id;
        return true;
    };
    world.runDue();

    // Ten readings at -60, then -80, one second apart, for at most 60 s or until the coordinator
    // starts locking.
    for (int i = 0; i < 60; ++i) {
        monitor.handle(Event::rssi(i < 10 ? -60 : -80));
        if (coordinator.isLocking().value()) break;
        coordinator.tick(world.clock().uptime());
        world.runFor(Seconds(1));
    }
    ASSERT_TRUE(coordinator.isLocking().value());
    ASSERT_TRUE(warned);
    // The stillHere answer arrives while the lock is under way, so the coordinator holds it rather
    // than filing it.
    coordinator.handleHeadsUpAnswer(WarningLedger::Answer::stillHere, *warned, false);
    // Five more seconds let the lock finish and be filed through onVelmorandLocked.
    world.runFor(Seconds(5));
    ASSERT_TRUE(filed);
    const auto lock = learning->ledger().locks.back();
    EXPECT_EQ(lock.reason, ContextReason::lock(LockReason::signalFar));
    const auto traced = DebugLogRecord::parse(lock.trace);
    ASSERT_TRUE(std::holds_alternative<std::vector<DebugLogRecord>>(traced));
    // The filed trace parses back, and its last record is the lock itself.
    EXPECT_EQ(std::get<std::vector<DebugLogRecord>>(traced).back().kind, Kind::lock);

    // Filing the held answer marks the lock a mistake and produces an acknowledgement naming the
    // lock's id.
    coordinator.fileHeldAnswer(*filed);
    EXPECT_EQ(learning->ledger().locks.back().verdict, LockVerdict::mistake);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ack " + std::to_string(*filed)), calls.end());
}

}  // namespace
