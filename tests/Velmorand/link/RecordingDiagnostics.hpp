#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Velmorand/link/Diagnostics.hpp"

namespace Velmorand::test {

struct DiagnosticsLine {
    std::string event;
    Diagnostics::Fields fields;
    bool operator==(const DiagnosticsLine&) const = default;
};

class RecordingDiagnostics final : public Diagnostics {
public:
    void log(std::string_view event, Fields fields) override {
        lines.push_back({std::string(event), std::move(fields)});
    }

    std::vector<DiagnosticsLine> withEvent(std::string_view event) const {
        std::vector<DiagnosticsLine> found;
        for (const auto& line : lines) {
            if (line.event == event) found.push_back(line);
        }
        return found;
    }

    std::vector<DiagnosticsLine> lines;
};

}  // namespace Velmorand::test
