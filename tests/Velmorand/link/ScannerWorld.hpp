#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/sim/SimCentral.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"

// The phone scanner on a simulated computer with simulated phones around it, for the suites of
// the scanner and of its collaborators, which show their work through it.
namespace Velmorand::test {

inline const VelmorandCore::Uuid phoneA = *VelmorandCore::Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
inline const VelmorandCore::Uuid phoneB = *VelmorandCore::Uuid::fromText("0D2E4F60-1A2B-4C3D-8E9F-A0B1C2D3E4F5");

// Holds each signal reading's answer until the test gives it.
class HeldRssi final : public RssiSource {
public:
    void read(const VelmorandCore::Uuid&, Answer answer) override { answers.push_back(std::move(answer)); }
    std::vector<Answer> answers;
};

// A scanner's ports on a simulated computer whose central also gives the signal.
inline PhoneScanner::Ports simScannerPorts(SimWorld& world, SimCentral& central, VelmorandCore::KeyValueStore& defaults,
                                           Diagnostics& diagnostics) {
    return {world.clock(), world.loop(), world.systemEvents(), defaults, central,
            central,       world.log(),  diagnostics,          {}};
}

// A computer of its own with nothing paired, for one row of a table.
struct FreshComputer {
    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<VelmorandCore::KeyValueStore> defaults = world.openKeyValueStore();
    PhoneScanner scanner{simScannerPorts(world, central, *defaults, diagnostics)};
};

class ScannerWorldTest : public ::testing::Test {
protected:
    using DebugLogRecord = VelmorandCore::DebugLogRecord;

    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<VelmorandCore::KeyValueStore> defaults = world.openKeyValueStore();
    std::unique_ptr<PhoneScanner> scanner;
    std::vector<DebugLogRecord::Kind> engineEvents;

    // The signal comes from the simulated central unless the test brings its own source.
    void launch(RssiSource* rssi = nullptr) {
        scanner = std::make_unique<PhoneScanner>(
            PhoneScanner::Ports{world.clock(), world.loop(), world.systemEvents(), *defaults, central,
                                rssi ? *rssi : central, world.log(), diagnostics, [] { return std::string("Desk"); }});
        scanner->monitor().onRecord = [this](const DebugLogRecord& record) { engineEvents.push_back(record.kind); };
        world.runDue();
    }
    void storePairing(const VelmorandCore::Uuid& id) { setText(*defaults, "pairedPeripheralID", id.text()); }
    // A paired phone, connected and answered.
    std::shared_ptr<SimPhone> pairedPhone(SimPhone::Script script = {}) {
        storePairing(phoneA);
        auto phone = central.addPhone(phoneA, script);
        launch();
        world.runFor(VelmorandCore::Seconds(0.5));
        return phone;
    }
    // A paired phone in range, whose signal readings wait for the test to answer them.
    void launchHoldingSignal(HeldRssi& rssi) {
        storePairing(phoneA);
        central.addPhone(phoneA);
        launch(&rssi);
    }
    std::size_t count(DebugLogRecord::Kind kind) const {
        return static_cast<std::size_t>(std::count(engineEvents.begin(), engineEvents.end(), kind));
    }
    std::size_t transcriptCount(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count_if(world.transcript().begin(), world.transcript().end(),
                          [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }
    std::vector<DiagnosticsLine> lines(std::string_view event) const { return diagnostics.withEvent(event); }
};

}  // namespace Velmorand::test
