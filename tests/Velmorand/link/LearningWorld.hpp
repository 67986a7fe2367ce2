#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "VelmorandCore/support/StoredJson.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::test {

struct RecordingDebugLog final : DebugLogWriter {
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
};

// Lock learning on the simulated platform as the app wires it, with every callback it makes
// written to one list in call order. State stored before `launch` is what an earlier run left.
class LearningWorld : public ::testing::Test {
protected:
    using Settings = VelmorandCore::Settings;
    using LockContext = VelmorandCore::LockContext;
    using Date = VelmorandCore::Date;

    SimWorld world;
    std::unique_ptr<VelmorandCore::KeyValueStore> store = world.openKeyValueStore();
    Preferences preferences{*store, world.loginItem()};  // the engine settings start at Settings::macDefault
    RecordingDebugLog debugLog;
    RecordingDiagnostics diagnostics;
    std::unique_ptr<LockLearning> learning;
    std::vector<std::string> calls;

    void SetUp() override { preferences.setDebugLogEnabled(true); }

    LockLearning& launch() {
        learning = std::make_unique<LockLearning>(LockLearning::Ports{
            .clock = world.clock(),
            .random = world.random(),
            .defaults = *store,
            .files = world.files(),
            .preferences = preferences,
            .debugLog = debugLog,
            .diagnostics = diagnostics,
        });
        learning->sendAck = [this](std::uint16_t id) { calls.push_back("ack " + std::to_string(id)); };
        learning->sendOutcome = [this](const VelmorandCore::MacOutcomeMessage& message) {
            calls.push_back("outcome " + VelmorandCore::hexText(message.encode(), VelmorandCore::HexCase::lower, " "));
        };
        learning->onVerdict = [this](VelmorandCore::LockVerdict verdict, Date at) {
            calls.push_back(std::string("verdict ") +
                            (verdict == VelmorandCore::LockVerdict::good ? "good" : "mistake") + " at " +
                            VelmorandCore::iso8601Text(at).value_or("?"));
        };
        learning->onEffectiveSettingsChange = [this] { calls.push_back("effective"); };
        preferences.onManualEngineChange = [this] {
            calls.push_back("manual");
            learning->restartLearning();
            learning->lockDistanceSetByHand();
        };
        return *learning;
    }

    // The lock coordinator's ports on this learning, with its store, preferences and logs.
    LockCoordinator::Ports coordinatorPorts(SessionLock& session, KeepAwake& keepAwake,
                                            VelmorandCore::ProximityMonitor& monitor) {
        return {
            .clock = world.clock(),
            .loop = world.loop(),
            .session = session,
            .system = world.systemEvents(),
            .random = world.random(),
            .keepAwake = keepAwake,
            .defaults = *store,
            .preferences = preferences,
            .monitor = monitor,
            .debugLog = debugLog,
            .diagnostics = diagnostics,
            .learning = *learning,
            .timeText = mediumTimeFormatter("en_US", "UTC"),
            .shortTimeText = shortTimeFormatter("en_US", "UTC"),
        };
    }

    Date now() { return world.clock().wall(); }

    template <class T>
    void storeValue(std::string_view key, const T& value) {
        ASSERT_TRUE(VelmorandCore::saveJson(*store, key, value));
    }
    template <class T>
    std::optional<T> storedValue(std::string_view key) {
        return VelmorandCore::decodeJson<T>(store->data(key).value_or(""));
    }
    void storeLedger(std::vector<LockContext> locks) {
        ASSERT_FALSE(world.files().replace(LockLearning::ledgerFile,
                                           *VelmorandCore::encodeJson(VelmorandCore::LockLedger(std::move(locks)))));
    }
    std::optional<VelmorandCore::LockLedger> storedLedger() {
        const auto bytes = world.files().read(LockLearning::ledgerFile);
        if (!bytes) return std::nullopt;
        return VelmorandCore::decodeJson<VelmorandCore::LockLedger>(bytes.value());
    }
    std::string fileText(std::string_view name) {
        const auto bytes = world.files().read(name);
        return bytes ? bytes.value() : "(missing)";
    }

    // `count` unlock samples at `signal`, taken over the last minutes.
    VelmorandCore::PresenceProfile unlockSamples(double signal, int count) {
        VelmorandCore::PresenceProfile profile;
        for (int i = count; i > 0; --i) profile.recordUnlock(now() - VelmorandCore::Seconds(i * 10), signal);
        return profile;
    }

    // A lock filed half a minute ago with the stored settings.
    LockContext lockOf(std::uint16_t id, std::string_view reason, std::optional<double> smoothed,
                       std::string trace = {}) {
        return LockContext(id, now() - VelmorandCore::Seconds(30), VelmorandCore::ContextReason::fromText(reason),
                           preferences.engine().value(), smoothed, smoothed, std::move(trace));
    }

    // A lock trace whose smoothed signal fell by `fall` dB to its last record.
    static std::string traceFalling(double fall) {
        using VelmorandCore::DebugLogRecord;
        const std::vector<DebugLogRecord> records{
            DebugLogRecord(VelmorandCore::uptimeAt(0), DebugLogRecord::Kind::rssi, -50, -50),
            DebugLogRecord(VelmorandCore::uptimeAt(1), DebugLogRecord::Kind::rssi, -50 - fall, -50 - fall),
        };
        return DebugLogRecord::csvText(records);
    }

    std::string lastNote() const { return debugLog.lines.empty() ? "(none)" : debugLog.lines.back(); }
};

}  // namespace Velmorand::test
