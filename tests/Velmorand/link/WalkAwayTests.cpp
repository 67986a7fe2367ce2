#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

struct NoLearning final : LockLearningHooks {
    std::string lockTrace(const Status&, Uptime) const override { return {}; }
    void handleFeedback(std::uint16_t, LockVerdict) override {}
};

struct NoDebugLog final : DebugLogWriter {
    void write(std::string_view) override {}
};

double seconds(Uptime instant) { return instant.time_since_epoch().count(); }

}  // namespace

// The whole road from the phone's readings to a locked session: the paired phone's signal reaches
// the engine only through the scanner's one-second reads, and the coordinator acts on that engine.
TEST(WalkAway, APairedPhoneWalkingAwayLocksTheSessionThroughTheLink) {
    SimWorld world;
    SimCentral central{world};
    SimSessionLock session{world};
    SimIdleTime idle{world};
    test::RecordingDiagnostics diagnostics;
    NoDebugLog debugLog;
    NoLearning learning;
    std::unique_ptr<KeyValueStore> defaults = world.openKeyValueStore();
    Preferences preferences{*defaults, world.loginItem()};
    preferences.setEngine(Settings::standard());

    const Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
    setText(*defaults, "pairedPeripheralID", phoneID.text());
    SimPhone::Script near;
    near.rssi = -60;
    auto phone = central.addPhone(phoneID, near);
    PhoneScanner scanner{{world.clock(), world.loop(), world.systemEvents(), *defaults, central, central, world.log(),
                          diagnostics, [] { return std::string("Desk"); }}};
    ProximityMonitor& monitor = scanner.monitor();
    monitor.inputIdle = [&] { return idle.secondsSinceInput(); };
    std::optional<double> firstFarReading;
    bool engineHeardLocked = false;
    monitor.onRecord = [&](const DebugLogRecord& record) {
        if (record.kind == DebugLogRecord::Kind::rssi && record.rssi == -80.0 && !firstFarReading)
            firstFarReading = seconds(record.time);
        if (record.kind == DebugLogRecord::Kind::screenLocked) engineHeardLocked = true;
    };

    const StatusTimeFormatter timeText = mediumTimeFormatter("en_US", "UTC");
    LockCoordinator coordinator{{
        .clock = world.clock(),
        .loop = world.loop(),
        .session = session,
        .system = world.systemEvents(),
        .random = world.random(),
        .preferences = preferences,
        .monitor = monitor,
        .debugLog = debugLog,
        .diagnostics = diagnostics,
        .learning = learning,
        .timeText = timeText,
    }};
    std::vector<LockSnapshot> snapshots;
    coordinator.onVelmorandLocked = [&](const LockSnapshot& snapshot) { snapshots.push_back(snapshot); };
    std::optional<double> decidedAt;
    const auto watchTask = coordinator.isLocking().observe([&](bool locking) {
        if (locking && !decidedAt) decidedAt = seconds(world.clock().uptime());
    });
    std::optional<double> sessionLockedAt;
    const auto watchSession = session.subscribe([&](SessionNotice notice) {
        if (notice == SessionNotice::locked) sessionLockedAt = seconds(world.clock().uptime());
    });
    std::vector<std::pair<std::string, std::string>> statusLines;  // the time when shown, the line
    const auto watchStatus = coordinator.lastOutcome().observe([&](const std::optional<std::string>& line) {
        if (line) statusLines.emplace_back(timeText(world.clock().wall()), *line);
    });
    session.setLockDelay(Seconds(0.6));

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
