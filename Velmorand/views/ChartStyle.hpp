#pragma once

#include <vector>

namespace Velmorand {

// The chart's and legend's colours by role; the widgets turn them into one colour table, with
// the accent and secondary colours taken from the palette so the chart reads on dark themes.
enum class ChartColour { accent, secondary, red, orange, yellow, green, pink, purple, teal, gray };

// A line's look: width and dash lengths in points (on, off, ...); no dashes is a solid line.
struct ChartStroke {
    ChartColour colour = ChartColour::secondary;
    double opacity = 1;
    double width = 1;
    std::vector<double> dash;
    bool operator==(const ChartStroke&) const = default;
};

}  // namespace Velmorand
