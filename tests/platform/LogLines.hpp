#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemLog.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::test {

// What a backend under test told the system log: each line whole ("subsystem/category: text")
// and its text alone.
class LogLines final : public SystemLog {
public:
    void info(std::string_view subsystem, std::string_view category, std::string_view text) override {
        lines.push_back(std::string(subsystem) + "/" + std::string(category) + ": " + VelmorandCore::oneLine(text));
        texts.emplace_back(text);
    }
    // The lines that contain `part`.
    int count(std::string_view part) const {
        int found = 0;
        for (const auto& line : lines) found += line.find(part) != std::string::npos ? 1 : 0;
        return found;
    }
    bool has(std::string_view part) const { return count(part) > 0; }

    std::vector<std::string> lines;
    std::vector<std::string> texts;
};

}  // namespace Velmorand::test
