#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Velmorand/link/LockLearningHooks.hpp"
#include "Velmorand/views/ChartStyle.hpp"
#include "Velmorand/views/SignalLegend.hpp"
#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/SignalTrace.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

class LockLearning;

// The signal chart of the last two minutes as a display list: what to draw, layer by layer,
// in chart units (x in seconds before now, 0 at the right edge; y in dBm), with its axis
// labels, annotations, legend and the texts under it. The widget only maps and paints it.
class SignalGraphModel {
public:
    using Uptime = VelmorandCore::Uptime;
    using Record = VelmorandCore::DebugLogRecord;

    static constexpr double earliest = -120;  // s, the left edge
    static constexpr double weakest = -100;   // dBm, the bottom edge
    static constexpr double strongest = -30;  // dBm, the top edge

    struct ScreenEvent {
        Uptime time;
        bool locked = false;     // else unlocked
        bool automatic = false;  // a lock of the app's own lies within 10 s
        bool operator==(const ScreenEvent&) const = default;
    };

    // Everything the chart reads on one refresh.
    struct Inputs {
        std::vector<Record> signal;  // the window's rssi records, oldest first
        std::vector<LockLearningHooks::LevelMark> levels;
        std::vector<LockLearningHooks::HeadsUpMark> headsUpMarks;
        std::vector<ScreenEvent> screenEvents;
        std::vector<VelmorandCore::SignalTrace::Interval> paused;
        VelmorandCore::Settings settings;  // the levels in force; only the watch and lock levels are read
        VelmorandCore::IdleLockRule idleRule;
        VelmorandCore::FastDropRule fastDrop;
        std::optional<double> atMac;  // dBm, the weakest signal usually seen at the computer
        std::optional<VelmorandCore::LockContext> lastLock;
        std::vector<VelmorandCore::LockContext> recentLocks;
    };

    // What the section hands in besides the learning state.
    struct Sources {
        VelmorandCore::Settings settings;
        VelmorandCore::IdleLockRule idleRule;
        std::optional<double> atMac;
    };

    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    // A rectangle; without y bounds it spans the chart's full height.
    struct Band {
        std::string series;
        double fromX = 0;
        double toX = 0;
        std::optional<double> bottom;
        std::optional<double> top;
        ChartColour colour = ChartColour::secondary;
        double opacity = 1;
        bool operator==(const Band&) const = default;
    };
    struct Dots {
        std::string series;
        std::vector<Point> points;
        ChartColour colour = ChartColour::secondary;
        double opacity = 1;
        double area = 8;  // square points
        bool operator==(const Dots&) const = default;
    };
    struct Line {
        std::string series;
        std::vector<Point> points;
        ChartStroke stroke;
        bool operator==(const Line&) const = default;
    };
    // A rule across the whole chart: vertical at an x, or horizontal at a y.
    struct Rule {
        std::string series;
        bool vertical = false;
        double at = 0;
        ChartStroke stroke;
        bool operator==(const Rule&) const = default;
    };
    using Mark = std::variant<Band, Dots, Line, Rule>;

    struct Annotation {
        std::string text;
        double y = 0;  // of the rule it names
        bool above = false;
        bool leading = true;
        ChartColour colour = ChartColour::secondary;
        bool operator==(const Annotation&) const = default;
    };
    struct AxisLabel {
        double x = 0;
        std::string text;
        bool operator==(const AxisLabel&) const = default;
    };
    struct LastLock {
        std::string heading;
        std::string reason;
        std::optional<std::string> headsUp;
        bool operator==(const LastLock&) const = default;
    };

    struct Display {
        std::vector<Mark> marks;  // in drawing order, later on top
        std::vector<Annotation> annotations;
        std::vector<AxisLabel> axisLabels;
        std::string accessibleLabel;
        std::string accessibleValue;
        LegendFlags legend;
        std::string caption;
        std::optional<LastLock> lastLock;
        std::vector<VelmorandCore::LockContext> recentLocks;
    };

    // What lock learning holds of the last two minutes at `now`, with the section's values.
    static Inputs gather(const LockLearning& learning, Sources sources, Uptime now, VelmorandCore::Date date);

    // `shortTime` gives the last lock's time of day.
    static Display build(const Inputs& inputs, Uptime now,
                         const std::function<std::string(VelmorandCore::Date)>& shortTime);

    // Runs of records whose idle time is known and at least `idleAfter`, from the first
    // record's time to the last's; an unknown idle time ends a run.
    static std::vector<VelmorandCore::SignalTrace::Interval> idleIntervals(const std::vector<Record>& signal,
                                                                           double idleAfter);
    // The usual signal at each smoothed point: the upper middle of the smoothed values 70 to
    // 10 s before it, once there are at least 20; times stay absolute.
    static std::vector<std::pair<Uptime, double>> usualSignalSeries(const std::vector<Record>& signal);
};

}  // namespace Velmorand
