#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/sim/SimCardWindow.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimNetworkInfo.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LockControl.hpp"
#include "Velmorand/shell/DebugLogFile.hpp"
#include "Velmorand/shell/DiagnosticsLog.hpp"
#include "Velmorand/shell/UsageTracker.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::test {

using namespace VelmorandCore;

inline const VelmorandCore::Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");

// A computer in virtual time with a paired phone beside it, running lock control as the app
// builds it: the real logs and usage statistics in the app folder, the real user-defaults
// store. A launch reads what the last run left; the world (clocks, files, the phone, the
// session, the network) outlives every launch.
class LockControlRig {
public:
    explicit LockControlRig(std::uint64_t seed = 1) : world(seed) {
        network.setComputerName("Desk");
        session.setLockDelay(Seconds(0.6));
        {  // paired by an earlier run
            auto store = world.openKeyValueStore();
            setText(*store, "pairedPeripheralID", phoneID.text());
            world.runDue();
        }
        SimPhone::Script near;
        near.rssi = -50;
        phone = central.addPhone(phoneID, near);
    }
    ~LockControlRig() { quit(); }
    LockControlRig(const LockControlRig&) = delete;
    LockControlRig& operator=(const LockControlRig&) = delete;

    SimWorld world;
    SimCentral central{world};
    SimSessionLock session{world};
    SimIdleTime idle{world};
    SimKeepAwake keepAwake{world};
    SimNetworkInfo network{world};
    SimCardWindow card{world};
    std::shared_ptr<SimPhone> phone;

    std::unique_ptr<KeyValueStore> defaults;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<DiagnosticsLog> diagnostics;
    std::unique_ptr<DebugLogFile> debugLog;
    std::unique_ptr<UsageTracker> usage;
    std::unique_ptr<LockControl> control;

    void launch() {
        defaults = world.openKeyValueStore();
        preferences = std::make_unique<Preferences>(*defaults, world.loginItem());
        preferences->setDebugLogEnabled(true);  // off at every launch; the user turns it on
        diagnostics = std::make_unique<DiagnosticsLog>(world.clock(), world.files(), "1", "6.1.0");
        debugLog = std::make_unique<DebugLogFile>(world.files());
        usage = std::make_unique<UsageTracker>(world.clock(), world.files(), world.systemEvents(), Calendar("UTC"));
        control = std::make_unique<LockControl>(LockControl::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .systemEvents = world.systemEvents(),
            .random = world.random(),
            .defaults = *defaults,
            .files = world.files(),
            .central = central,
            .rssi = central,
            .session = session,
            .cardWindow = card,
            .idle = idle,
            .keepAwake = keepAwake,
            .network = network,
            .log = world.log(),
            .preferences = *preferences,
            .debugLog = *debugLog,
            .diagnostics = *diagnostics,
            .usage = *usage,
            .timeText = mediumTimeFormatter("en_US", "UTC"),
            .shortTimeText = shortTimeFormatter("en_US", "UTC"),
        });
    }

    // The app ends: its quit notice goes out, the system drops its link, then everything it
    // built is gone. The simulated central knows no processes, so the phone steps out of range
    // for the dropped link; a test brings it back after the next launch.
    void quit() {
        if (!control) return;
        world.announce(SystemEvent::willTerminate);
        phone->leaveRange();
        world.runDue();
        control.reset();
        usage.reset();
        debugLog.reset();
        diagnostics.reset();
        preferences.reset();
        defaults.reset();
    }

    // The user works at the computer with the phone at `rssi` for `span`.
    void workNear(Seconds span, int rssi = -50) {
        phone->setRssi(rssi);
        for (Seconds at{0}; at < span; at += Seconds(1)) {
            idle.inputNow();
            world.runFor(Seconds(1));
        }
    }
    // The user leaves the desk with the phone, which reads `rssi` from now on.
    void walkAway(Seconds span, int rssi = -61) {
        phone->setRssi(rssi);
        world.runFor(span);
    }
    void fromPhone(std::vector<std::uint8_t> bytes) {
        phone->notify(std::move(bytes));
        world.runFor(Seconds(0.5));
    }
    void fromPhone(const PresenceValue& value) { fromPhone(*value.encode()); }

    std::vector<MacLockMessage> lockCards() const {
        std::vector<MacLockMessage> found;
        for (const auto& write : phone->received()) {
            if (const auto* card = std::get_if<MacLockMessage>(&write.message)) found.push_back(*card);
        }
        return found;
    }

    std::size_t mark() const { return world.transcript().size(); }
    // The transcript's lines from `from` on that contain `text`, without their time stamps.
    std::vector<std::string> linesWith(std::string_view text, std::size_t from = 0) const {
        std::vector<std::string> found;
        for (auto i = from; i < world.transcript().size(); ++i) {
            const std::string& line = world.transcript()[i];
            if (line.find(text) != std::string::npos) found.push_back(line.substr(line.find(") ") + 2));
        }
        return found;
    }
    // The index of the first transcript line from `from` on that contains `text`.
    std::optional<std::size_t> find(std::string_view text, std::size_t from = 0) const {
        for (auto i = from; i < world.transcript().size(); ++i) {
            if (world.transcript()[i].find(text) != std::string::npos) return i;
        }
        return std::nullopt;
    }
    // The continuous time of that line.
    std::optional<double> timeOf(std::string_view text, std::size_t from = 0) const {
        const auto index = find(text, from);
        if (!index) return std::nullopt;
        const std::string& line = world.transcript()[*index];
        double seconds = 0;
        std::from_chars(line.data(), line.data() + line.size(), seconds);
        return seconds;
    }
    std::string file(std::string_view name) {
        const auto bytes = world.files().read(name);
        return bytes ? bytes.value() : "(missing)";
    }
    std::optional<std::string> storedKey(std::string_view key) { return world.openKeyValueStore()->data(key); }
    Json storedJson(std::string_view key) { return json::parse(storedKey(key).value_or("")).value_or(Json()); }
    Json fileJson(std::string_view name) { return json::parse(file(name)).value_or(Json()); }
    std::vector<std::string> debugNotes(std::string_view text) {
        std::vector<std::string> found;
        std::istringstream lines(file(DebugLogFile::fileName));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("# ") && line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
};

class LockControlWorld : public ::testing::Test, public LockControlRig {};

// The lock id as the frames carry it.
inline std::string hexID(std::uint16_t id) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)};
    return hexText(bytes, HexCase::upper, " ");
}

}  // namespace Velmorand::test
