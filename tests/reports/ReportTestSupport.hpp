#pragma once

#include <ostream>

#include "VelmorandCore/reports/ReportSection.hpp"

namespace VelmorandCore {

// Readable failures for the report values.

inline void PrintTo(const ReportSection& section, std::ostream* out) {
    *out << name(section.side) << " {";
    for (const auto& block : section.blocks)
        *out << " block " << block.title << ": " << block.lines.size() << " lines;";
    *out << " " << section.events.size() << " events";
    if (!section.events.empty()) {
        *out << " from " << section.events.front().text.substr(0, 12) << " to "
             << section.events.back().text.substr(0, 12);
    }
    *out << "; notes:";
    for (const auto& note : section.notes) *out << " \"" << note << "\"";
    *out << " }";
}

}  // namespace VelmorandCore
