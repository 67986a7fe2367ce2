#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "common/NoLearning.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

struct NoDebugLog final : DebugLogWriter {
    void write(std::string_view) override {}
};

double seconds(Uptime instant) { return instant.time_since_epoch().count(); }

// A paired, connected phone on the simulated platform, with the scanner and the coordinator
// wired as the app wires them, and what a walk-away shows recorded.
class WalkAway : public ::testing::Test {
protected:
    SimWorld world;
    SimCentral central{world};
    SimSessionLock session{world};
    SimIdleTime idle{world};
    SimKeepAwake keepAwake{world};
    test::RecordingDiagnostics diagnostics;
    NoDebugLog debugLog;
    test::NoLearning learning;
    std::unique_ptr<KeyValueStore> defaults = world.openKeyValueStore();
    Preferences preferences{*defaults, world.loginItem()};
    const Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
    std::shared_ptr<SimPhone> phone = pairedPhone();
    PhoneScanner scanner{{world.clock(), world.loop(), world.systemEvents(), *defaults, central, central, world.log(),
                          diagnostics, [] { return std::string("Desk"); }}};
    ProximityMonitor& monitor = scanner.monitor();
    const StatusTimeFormatter timeText = mediumTimeFormatter("en_US", "UTC");
    LockCoordinator coordinator{{
        .clock = world.clock(),
        .loop = world.loop(),
        .session = session,
        .system = world.systemEvents(),
        .random = world.random(),
        .keepAwake = keepAwake,
        .defaults = *defaults,
        .preferences = preferences,
        .monitor = monitor,
        .debugLog = debugLog,
        .diagnostics = diagnostics,
        .learning = learning,
        .timeText = timeText,
        .shortTimeText = shortTimeFormatter("en_US", "UTC"),
    }};
    std::optional<double> firstFarReading;
    bool engineHeardLocked = false;
    std::vector<LockSnapshot> snapshots;
    std::optional<double> decidedAt;
    std::optional<double> sessionLockedAt;
    std::vector<std::pair<std::string, std::string>> statusLines;  // the time when shown, the line
    VelmorandCore::Subscription watchTask, watchSession, watchStatus;

    void SetUp() override {
        monitor.inputIdle = [&] { return idle.secondsSinceInput(); };
        monitor.onRecord = [&](const DebugLogRecord& record) {
            if (record.kind == DebugLogRecord::Kind::rssi && record.rssi == -80.0 && !firstFarReading)
                firstFarReading = seconds(record.time);
            if (record.kind == DebugLogRecord::Kind::screenLocked) engineHeardLocked = true;
        };
        coordinator.onVelmorandLocked = [&](const LockSnapshot& snapshot) { snapshots.push_back(snapshot); };
        watchTask = coordinator.isLocking().observe([&](bool locking) {
            if (locking && !decidedAt) decidedAt = seconds(world.clock().uptime());
        });
        watchSession = session.subscribe([&](SessionNotice notice) {
            if (notice == SessionNotice::locked) sessionLockedAt = seconds(world.clock().uptime());
        });
        watchStatus = coordinator.lastOutcome().observe([&](const std::optional<std::string>& line) {
            if (line) statusLines.emplace_back(timeText(world.clock().wall()), *line);
        });
        session.setLockDelay(Seconds(0.6));
    }

    std::shared_ptr<SimPhone> pairedPhone() {
        preferences.setEngine(Settings::standard());
        setText(*defaults, "pairedPeripheralID", phoneID.text());
        SimPhone::Script near;
        near.rssi = -60;
        return central.addPhone(phoneID, near);
    }

    std::size_t logLinesWith(std::string_view text) const {
        return static_cast<std::size_t>(
            std::count_if(world.transcript().begin(), world.transcript().end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
};

}  // namespace

// The whole road from the phone's readings to a locked session: the paired phone's signal reaches
// the engine only through the scanner's one-second reads, and the coordinator acts on that engine.
TEST_F(WalkAway, APairedPhoneWalkingAwayLocksTheSessionThroughTheLink) {
    world.runFor(Seconds(0.5));
    ASSERT_TRUE(phone->isConnected());
    idle.inputNow();
    world.runFor(Seconds(10));  // the last input, 10 s before the phone leaves
    phone->setRssi(-80);
    world.runFor(Seconds(30));

    ASSERT_TRUE(firstFarReading);
    ASSERT_TRUE(decidedAt);
    EXPECT_NEAR(*decidedAt - *firstFarReading, 15, 1e-9);
    EXPECT_EQ(monitor.status().value().lastLockReason, LockReason::signalFar);
    ASSERT_TRUE(sessionLockedAt);
    EXPECT_NEAR(*sessionLockedAt - *decidedAt, 0.6, 1e-9);
    EXPECT_EQ(session.lockActions(), 1);
    ASSERT_EQ(statusLines.size(), 1u);
    EXPECT_EQ(statusLines[0].second,
              statusLines[0].first + " Locked automatically: the iPhone moved away. Locked with the session lock.");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].reason, "signalFar");
    EXPECT_EQ(snapshots[0].headsUpLead, -1.0);
    EXPECT_TRUE(engineHeardLocked);
    EXPECT_TRUE(monitor.status().value().isScreenLocked);
}

// A link whose signal the computer cannot read says so, and still locks once it is lost: without
// a reading the engine would never arm.
TEST_F(WalkAway, ALinkWithoutASignalSaysSoAndStillLocksWhenLost) {
    const SystemError refused{2, "the controller refused Read RSSI with status 0x02", "hci"};
    phone->script.rssiFailure = refused;
    world.runFor(Seconds(4.5));
    ASSERT_TRUE(phone->isConnected());
    EXPECT_EQ(scanner.signalProblem().value(), std::nullopt);  // four failed reads are not yet a problem
    world.runFor(Seconds(1));
    EXPECT_EQ(scanner.signalProblem().value(), refused.text);
    EXPECT_EQ(scanner.signalProblemLine(), "Velmorand can’t read the signal strength: " + refused.text);
    EXPECT_EQ(scanner.link().value(), PhoneScanner::Link::connected);
    world.runFor(Seconds(10));
    EXPECT_EQ(logLinesWith("reading the signal failed: hci 2"), 1u);

    const double lostAt = seconds(world.clock().uptime());
    phone->leaveRange();
    world.runFor(Seconds(Settings::standard().reconnectWait + 3));
    ASSERT_TRUE(decidedAt);
    EXPECT_NEAR(*decidedAt - lostAt, Settings::standard().reconnectWait, 1.0);
    EXPECT_EQ(monitor.status().value().lastLockReason, LockReason::connectionLost);
    EXPECT_EQ(session.lockActions(), 1);
    ASSERT_EQ(statusLines.size(), 1u);
    EXPECT_EQ(statusLines[0].second, statusLines[0].first +
                                         " Locked automatically: the iPhone connection was lost. Locked with the "
                                         "session lock.");
    EXPECT_EQ(scanner.signalProblem().value(), std::nullopt);  // no link, no signal problem

    // Back in reach, still blind, then the first good read clears the problem.
    phone->returnToRange();
    world.runFor(Seconds(8));
    ASSERT_TRUE(phone->isConnected());
    EXPECT_EQ(scanner.signalProblem().value(), refused.text);
    phone->script.rssiFailure.reset();
    world.runFor(Seconds(1));
    EXPECT_EQ(scanner.signalProblem().value(), std::nullopt);
}
