#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Lock learning as the coordinator sees it: levels and a presence profile set by the test,
// and every lock, answer and mark recorded. Locks are filed from 100 up.
struct RecordingLearning final : LockLearningHooks {
    VelmorandCore::Settings settings = VelmorandCore::Settings::standard();
    VelmorandCore::PresenceProfile presence;
    std::optional<double> adaptive;
    std::vector<std::pair<std::uint16_t, VelmorandCore::LockVerdict>> feedback;
    std::vector<LockSnapshot> filed;
    std::vector<LevelMark> levels;
    std::vector<HeadsUpMark> marks;

    std::string lockTrace(const VelmorandCore::Status&, VelmorandCore::Uptime now) const override {
        return "trace at " + std::to_string(now.time_since_epoch().count());
    }
    void handleFeedback(std::uint16_t lockID, VelmorandCore::LockVerdict verdict) override {
        feedback.emplace_back(lockID, verdict);
    }
    std::uint16_t recordLock(const LockSnapshot& snapshot) override {
        filed.push_back(snapshot);
        return static_cast<std::uint16_t>(99 + filed.size());
    }
    VelmorandCore::Settings effectiveSettings() const override { return settings; }
    std::optional<double> refreshAdaptiveLockLine(VelmorandCore::Date) override { return adaptive; }
    const VelmorandCore::PresenceProfile& presenceProfile() const override { return presence; }
    void addLevelMark(const LevelMark& mark) override { levels.push_back(mark); }
    void addHeadsUpMark(HeadsUpMark::Kind kind, VelmorandCore::Uptime time) override {
        marks.push_back({.time = time, .kind = kind});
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
    std::vector<VelmorandCore::HeadsUpMessage> headsUps;  // to the phone, once `linkPhone` ran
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

    // The phone's settings link: every heads-up message is queued for the phone.
    void linkPhone() {
        coordinator->onHeadsUp = [this](const VelmorandCore::HeadsUpMessage& message) {
            headsUps.push_back(message);
            return true;
        };
    }
    void tick() { coordinator->tick(world.clock().uptime()); }
    // The id of the last warning handed to the phone.
    std::optional<std::uint16_t> lastWarningID() const {
        for (auto it = headsUps.rbegin(); it != headsUps.rend(); ++it) {
            if (it->kind == VelmorandCore::HeadsUpMessage::Kind::warning) return it->id;
        }
        return std::nullopt;
    }

    double uptime() { return world.clock().uptime().time_since_epoch().count(); }
    std::string status() { return coordinator->lastOutcome().value().value_or("none"); }
    std::string statusAtNow(const std::string& message) { return timeText(world.clock().wall()) + " " + message; }
    // The status line without its time (in en_US the time holds no ASCII space).
    static std::string messageOf(const std::string& line) { return line.substr(line.find(' ') + 1); }
    VelmorandCore::Phase phase() const { return monitor.status().value().phase; }
    std::size_t linesOf(std::string_view event) const {
        return static_cast<std::size_t>(std::count_if(logs.lines.begin(), logs.lines.end(),
                                                      [event](const auto& line) { return line.first == event; }));
    }
    std::vector<std::string> diagnosticsEvents() const {
        std::vector<std::string> events;
        for (const auto& line : logs.lines) events.push_back(line.first);
        return events;
    }
};

}  // namespace Velmorand::test
