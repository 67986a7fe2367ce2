#pragma once

#include <string>
#include <vector>

#include "Velmorand/views/ChartStyle.hpp"

namespace Velmorand {

// Which of the chart's optional lines, bands and marks the last two minutes hold; the legend
// names only those.
struct LegendFlags {
    bool showsAtMac = false;
    bool showsPaused = false;
    bool showsIdle = false;
    bool showsAdaptive = false;
    bool showsFastDrop = false;
    bool showsHeadsUp = false;
    bool showsNotSent = false;
    bool showsTakenBack = false;
    bool showsTimerStarted = false;
    bool showsTimerReset = false;
    bool showsIdleRule = false;
    bool showsLocked = false;
    bool showsUnlocked = false;
    bool showsByYou = false;
    bool operator==(const LegendFlags&) const = default;
};

struct LegendSwatch {
    enum class Shape { capsule, dot, line, band, bar };
    Shape shape = Shape::line;
    double width = 18;  // points
    double height = 2;
    ChartStroke stroke;  // colour and opacity of every shape; width and dash of a line
    bool operator==(const LegendSwatch&) const = default;
};

struct LegendEntry {
    std::string label;
    LegendSwatch swatch;
    bool operator==(const LegendEntry&) const = default;
};

// The five fixed entries, then the optional ones the flags allow, in the legend's order.
std::vector<LegendEntry> legendEntries(const LegendFlags& flags);

}  // namespace Velmorand
