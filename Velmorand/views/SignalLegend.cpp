/*
 * Builds the chart legend: five entries always, then one entry for each optional mark the flags
 * allow. Each entry has a localized label and a swatch whose colour, opacity and dash mostly echo
 * the stroke the chart uses for that mark.
 */
#include "Velmorand/views/SignalLegend.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace {

using Shape = LegendSwatch::Shape;
using C = ChartColour;

LegendEntry entry(std::string_view label, LegendSwatch swatch) {
    return {.label = std::string(VelmorandCore::localized(label)), .swatch = std::move(swatch)};
}

// Line swatches are 18 by 2 points with a 1.5 stroke width, whatever width the chart's own line
// has.
LegendSwatch line(C colour, std::vector<double> dash, double opacity = 1) {
    return {.shape = Shape::line,
            .width = 18,
            .height = 2,
            .stroke = {.colour = colour, .opacity = opacity, .width = 1.5, .dash = std::move(dash)}};
}

// Bars are narrow upright swatches that stand for the chart's vertical rules.
LegendSwatch bar(C colour, double opacity) {
    return {.shape = Shape::bar, .width = 3, .height = 12, .stroke = {.colour = colour, .opacity = opacity}};
}

// Band height is set per call: 6 for idle and 10 for paused.
LegendSwatch band(C colour, double opacity, double height) {
    return {.shape = Shape::band, .width = 18, .height = height, .stroke = {.colour = colour, .opacity = opacity}};
}

// The same pattern as the chart's level lines.
const std::vector<double> longDash{4, 3};
const std::vector<double> dotted{1, 3};

}  // namespace

// Three swatches differ from what the chart draws on purpose: the weakest-at-the-computer and
// idle-rule swatches are dashed, and the not-sent bar is fainter.
std::vector<LegendEntry> legendEntries(const LegendFlags& flags) {
    std::vector<LegendEntry> entries{
        entry("Signal, smoothed", {.shape = Shape::capsule, .width = 18, .height = 3, .stroke = {.colour = C::accent}}),
        entry("Each reading", {.shape = Shape::dot, .width = 5, .height = 5, .stroke = {C::secondary, 0.5}}),
        entry("Lock level", line(C::red, longDash)),
        entry("Watch level", line(C::green, longDash)),
        entry("Warning level", line(C::yellow, longDash)),
    };
    // Appends in call order, so the calls below fix the order of the optional entries.
    const auto add = [&entries](bool shown, std::string_view label, LegendSwatch swatch) {
        if (shown) entries.push_back(entry(label, std::move(swatch)));
    };
    add(flags.showsFastDrop, "Fast-drop line", line(C::pink, dotted));
    add(flags.showsAdaptive, "Adaptive lock level", line(C::purple, dotted));
    add(flags.showsAtMac, "Weakest at your computer", line(C::secondary, longDash));
    add(flags.showsIdle, "Computer idle", band(C::teal, 0.3, 6));
    // Both the usual-signal and idle-rule entries depend on showsIdleRule, so with only fast drop
    // on, the fast-drop entry appears without a usual-signal entry.
    add(flags.showsIdleRule, "Usual signal", line(C::secondary, {2, 2}, 0.9));
    add(flags.showsIdleRule, "Idle rule line", line(C::orange, longDash));
    add(flags.showsTimerStarted, "Lock timer started", bar(C::orange, 0.45));
    add(flags.showsTimerReset, "Lock timer reset", bar(C::gray, 0.45));
    add(flags.showsHeadsUp, "Heads-up sent", bar(C::yellow, 0.7));
    add(flags.showsNotSent, "Heads-up not sent", bar(C::red, 0.35));
    add(flags.showsTakenBack, "Heads-up taken back", bar(C::secondary, 0.7));
    add(flags.showsLocked, "Locked by Velmorand", bar(C::red, 0.5));
    add(flags.showsByYou, "Locked another way", bar(C::orange, 0.5));
    add(flags.showsPaused, "Paused", band(C::secondary, 0.18, 10));
    add(flags.showsUnlocked, "Computer unlocked", bar(C::green, 0.5));
    return entries;
}

}  // namespace Velmorand
