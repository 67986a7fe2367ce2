#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LockCoordinator.hpp"

// The lock coordinator on a simulated computer, with what it writes recorded, for its own suite
// and the suites of its duties and of the controllers that drive it.
namespace Velmorand::test {

struct RecordingLogs final : DebugLogWriter, Diagnostics {
    std::vector<std::string> notes;
    std::vector<std::pair<std::string, Fields>> lines;
    void write(std::string_view line) override { notes.emplace_back(line); }
    void log(std::string_view event, Fields fields) override { lines.emplace_back(event, std::move(fields)); }
};

struct RecordingLearning final : LockLearningHooks {
    std::vector<std::pair<std::uint16_t, VelmorandCore::LockVerdict>> feedback;
    std::string lockTrace(const VelmorandCore::Status&, VelmorandCore::Uptime now) const override {
        return "trace at " + std::to_string(now.time_since_epoch().count());
    }
    void handleFeedback(std::uint16_t lockID, VelmorandCore::LockVerdict verdict) override {
        feedback.emplace_back(lockID, verdict);
    }
};

class CoordinatorWorld : public ::testing::Test {
protected:
    SimWorld world;
    SimSessionLock session{world};
    SimIdleTime idle{world};
    SimKeepAwake keepAwake{world};
    std::unique_ptr<VelmorandCore::KeyValueStore> store = world.openKeyValueStore();
    Preferences preferences{*store, world.loginItem()};
    VelmorandCore::ProximityMonitor monitor{
        VelmorandCore::Settings::standard(), VelmorandCore::FastDropRule::standard(),
        VelmorandCore::IdleLockRule::standard(), [this] { return world.clock().uptime(); }};
    RecordingLogs logs;
    RecordingLearning learning;
    StatusTimeFormatter timeText = mediumTimeFormatter("en_US", "UTC");
    std::unique_ptr<LockCoordinator> coordinator;
    std::vector<LockSnapshot> snapshots;
    int automaticLocks = 0;

    void SetUp() override {
        preferences.setEngine(VelmorandCore::Settings::standard());
        preferences.setDebugLogEnabled(true);
        monitor.inputIdle = [this] { return idle.secondsSinceInput(); };
        launch();
    }

    void launch() {
        coordinator = std::make_unique<LockCoordinator>(LockCoordinator::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .session = session,
            .system = world.systemEvents(),
            .random = world.random(),
            .keepAwake = keepAwake,
            .defaults = *store,
            .preferences = preferences,
            .monitor = monitor,
            .debugLog = logs,
            .diagnostics = logs,
            .learning = learning,
            .timeText = timeText,
            .shortTimeText = shortTimeFormatter("en_US", "UTC"),
        });
        coordinator->onAutomaticLock = [this] { ++automaticLocks; };
        coordinator->onVelmorandLocked = [this](const LockSnapshot& snapshot) { snapshots.push_back(snapshot); };
        world.runDue();
    }

    double uptime() { return world.clock().uptime().time_since_epoch().count(); }
    std::string status() { return coordinator->lastOutcome().value().value_or("none"); }
    std::string statusAtNow(const std::string& message) { return timeText(world.clock().wall()) + " " + message; }
    // The status line without its time (in en_US the time holds no ASCII space).
    static std::string messageOf(const std::string& line) { return line.substr(line.find(' ') + 1); }
    VelmorandCore::Phase phase() const { return monitor.status().value().phase; }
    std::vector<std::string> diagnosticsEvents() const {
        std::vector<std::string> events;
        for (const auto& line : logs.lines) events.push_back(line.first);
        return events;
    }
};

}  // namespace Velmorand::test
