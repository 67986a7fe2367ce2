#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/sim/SimReportFiles.hpp"
#include "Velmorand/link/ScannerWorld.hpp"
#include "Velmorand/shell/ProblemReportMail.hpp"

namespace Velmorand::test {

// Draws the same word every time.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(std::uint64_t word) : word_(word) {}

protected:
    std::uint64_t nextWord() override { return word_; }

private:
    std::uint64_t word_;
};

// A computer with the report's driver, and a paired phone in range unless there is no script.
struct ReportComputer {
    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<VelmorandCore::KeyValueStore> defaults = world.openKeyValueStore();
    std::shared_ptr<SimPhone> phone;
    std::unique_ptr<PhoneScanner> scanner;
    SimReportFiles files;
    std::unique_ptr<ProblemReportMail> mail;
    std::vector<FiledReport> filed;
    std::vector<std::string> calls;

    explicit ReportComputer(std::optional<SimPhone::Script> script = SimPhone::Script{},
                            RandomSource* random = nullptr) {
        if (script) {
            setText(*defaults, "pairedPeripheralID", phoneA.text());
            phone = central.addPhone(phoneA, *script);
        }
        scanner = std::make_unique<PhoneScanner>(PhoneScanner::Ports{world.clock(),
                                                                     world.loop(),
                                                                     world.systemEvents(),
                                                                     *defaults,
                                                                     central,
                                                                     central,
                                                                     world.log(),
                                                                     diagnostics,
                                                                     {}});
        world.runFor(VelmorandCore::Seconds(0.5));
        files.plant("velmorand-report-2024-05-06-1403.txt", "an earlier run's");
        files.plant("notes.txt", "someone else's");
        scanner->onSecond = [this] { calls.push_back("app's second"); };
        mail = std::make_unique<ProblemReportMail>(ProblemReportMail::Ports{
            .clock = world.clock(),
            .random = random ? *random : world.random(),
            .files = files,
            .diagnostics = diagnostics,
            .scanner = *scanner,
            .macHalf =
                [] {
                    return VelmorandCore::ReportSection{.blocks = {{"Device", {"App build: 214"}}}};
                },
            .redactor = [] { return VelmorandCore::ReportRedactor(); },
            .timeZoneID = [] { return std::string("UTC"); },
        });
        mail->onFiled = [this](const FiledReport& report) { filed.push_back(report); };
    }

    std::vector<std::string> events() const {
        std::vector<std::string> found;
        for (const auto& line : diagnostics.lines) {
            if (line.event.starts_with("problem report")) found.push_back(line.event);
        }
        return found;
    }
    Diagnostics::Fields fieldsOf(std::string_view event) const {
        const auto found = diagnostics.withEvent(event);
        return found.empty() ? Diagnostics::Fields{{"(no line)", ""}} : found.front().fields;
    }
    std::vector<VelmorandCore::ReportPacket> packetsToPhone() const {
        std::vector<VelmorandCore::ReportPacket> packets;
        for (const auto& write : phone->received()) {
            if (const auto* packet = std::get_if<VelmorandCore::ReportPacket>(&write.message))
                packets.push_back(*packet);
        }
        return packets;
    }
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        for (const auto& [name, text] : files.files()) names.push_back(name);
        return names;
    }
};

}  // namespace Velmorand::test
