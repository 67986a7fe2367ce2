/*
 * Turns lock learning's record of the last two minutes into the chart's display list. gather
 * copies traces, level marks, heads-up marks, paused intervals, screen events and locks into
 * Inputs at one instant. build then maps each absolute time to seconds relative to now with ago,
 * and appends marks in drawing order: background bands, the signal, usual and rule lines, event
 * rules, then level lines, so later marks sit on top. The legend flags come from the same inputs
 * and from what build decided, such as whether the usual series was empty and whether the adaptive
 * line was drawn.
 */
#include "Velmorand/views/SignalGraphModel.hpp"

#include <algorithm>
#include <cmath>

#include "Velmorand/link/LockLearning.hpp"
#include "VelmorandCore/link/LockExplanation.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;
using VelmorandCore::Seconds;
using VelmorandCore::SignalTrace;
using VelmorandCore::Uptime;
using Kind = VelmorandCore::DebugLogRecord::Kind;
using MarkKind = LockLearningHooks::HeadsUpMark::Kind;
using C = ChartColour;

namespace {

// The usual signal at a point uses smoothed values from 70 to 10 s before it, both ends included,
// and only when at least 20 such values exist; the last 10 s before a point never count toward its
// own usual value.
constexpr Seconds usualFrom{70};
constexpr Seconds usualTo{10};
constexpr std::size_t usualMinimum = 20;
// The adaptive line is drawn only when some level mark's adaptive level lies more than this far
// from its lock level.
constexpr double adaptiveDifference = 1;  // dB
// Number of past locks asked from the ledger for the list under the chart.
constexpr std::size_t recentLockCount = 10;

const std::vector<double> levelDash{4, 3};
const std::vector<double> dotted{1, 3};

std::string text(std::string_view key) { return std::string(localized(key)); }

// Chart x of a time: negative for the past and 0 at now, so a record 30 s old gives -30.
double ago(Uptime time, Uptime now) { return (time - now).count(); }

template <class Item, class Value>
std::vector<SignalGraphModel::Point> points(const std::vector<Item>& items, Uptime now, Value value) {
    std::vector<SignalGraphModel::Point> out;
    for (const auto& item : items) {
        const std::optional<double> y = value(item);
        if (y && std::isfinite(*y)) out.push_back({ago(item.time, now), *y});
    }
    return out;
}

ChartStroke levelStroke(C colour) { return {.colour = colour, .opacity = 1, .width = 1, .dash = levelDash}; }

std::vector<SignalGraphModel::AxisLabel> axisLabels() {
    std::vector<SignalGraphModel::AxisLabel> labels;
    // Labels every 30 s from the left edge at -120, which matches earliest, to -30, then now at 0.
    for (const long long seconds : {120, 90, 60, 30}) {
        labels.push_back({-double(seconds), VelmorandCore::localizedFormat("%lld s ago", {seconds})});
    }
    labels.push_back({0, text("now")});
    return labels;
}

bool adaptiveDiffers(const std::vector<LockLearningHooks::LevelMark>& levels) {
    return std::any_of(levels.begin(), levels.end(), [](const auto& mark) {
        // A mark without an adaptive level counts as equal to its lock level. Example: lock -80
        // and adaptive -78.5 differ by 1.5, which is above 1, so the line shows; with adaptive
        // -79.5 they differ by 0.5 and it does not.
        return std::abs(mark.adaptive.value_or(mark.lock) - mark.lock) > adaptiveDifference;
    });
}

// The fast-drop and idle-rule flags also need hasUsual, because build draws those lines only from
// a non-empty usual series. The three screen flags split events the same way screenColour does:
// automatic locks, other locks and unlocks.
LegendFlags legendFlags(const SignalGraphModel::Inputs& in, bool hasUsual, bool showsAdaptive,
                        const std::vector<SignalTrace::Interval>& idle) {
    const auto hasMark = [&in](MarkKind kind) {
        return std::any_of(in.headsUpMarks.begin(), in.headsUpMarks.end(),
                           [kind](const auto& mark) { return mark.kind == kind; });
    };
    const auto hasScreen = [&in](auto matches) {
        return std::any_of(in.screenEvents.begin(), in.screenEvents.end(), matches);
    };
    return {
        .showsAtMac = in.atMac.has_value(),
        .showsPaused = !in.paused.empty(),
        .showsIdle = !idle.empty(),
        .showsAdaptive = showsAdaptive,
        .showsFastDrop = in.fastDrop.isEnabled && hasUsual,
        .showsHeadsUp = hasMark(MarkKind::sent),
        .showsNotSent = hasMark(MarkKind::notSent),
        .showsTakenBack = hasMark(MarkKind::takenBack),
        .showsTimerStarted = hasMark(MarkKind::timerStarted),
        .showsTimerReset = hasMark(MarkKind::timerReset),
        .showsIdleRule = in.idleRule.isEnabled && hasUsual,
        .showsLocked = hasScreen([](const auto& event) { return event.locked && event.automatic; }),
        .showsUnlocked = hasScreen([](const auto& event) { return !event.locked; }),
        .showsByYou = hasScreen([](const auto& event) { return event.locked && !event.automatic; }),
    };
}

C screenColour(const SignalGraphModel::ScreenEvent& event) {
    if (!event.locked) return C::green;
    return event.automatic ? C::red : C::orange;
}

// Timer marks are fainter (0.45) than heads-up marks (0.7); the final return gives a default
// stroke for a value outside the enumerators.
ChartStroke headsUpStroke(MarkKind kind) {
    switch (kind) {
        case MarkKind::sent: return {C::yellow, 0.7, 2, {}};
        case MarkKind::notSent: return {C::red, 0.7, 2, {}};
        case MarkKind::takenBack: return {C::secondary, 0.7, 2, {}};
        case MarkKind::timerStarted: return {C::orange, 0.45, 2, {}};
        case MarkKind::timerReset: return {C::gray, 0.45, 2, {}};
    }
    return {};
}

// Gives no last-lock block when there is no lock or no reason sentence for it; without shortTime
// the time in the heading is left empty.
std::optional<SignalGraphModel::LastLock> lastLock(const std::optional<VelmorandCore::LockContext>& lock,
                                                   const std::function<std::string(VelmorandCore::Date)>& shortTime) {
    if (!lock) return std::nullopt;
    auto reason = VelmorandCore::LockExplanation::reasonSentence(*lock);
    if (!reason) return std::nullopt;
    const std::string time = shortTime ? shortTime(lock->at) : std::string();
    return SignalGraphModel::LastLock{
        .heading = VelmorandCore::localizedFormat("Last lock, %@", {std::string_view(time)}),
        .reason = std::move(*reason),
        .headsUp = VelmorandCore::LockExplanation::headsUpSentence(*lock),
    };
}

}  // namespace

SignalGraphModel::Inputs SignalGraphModel::gather(const LockLearning& learning, Sources sources, Uptime now,
                                                  VelmorandCore::Date date) {
    Inputs in{
        .signal = learning.recentTrace(now),
        .levels = learning.recentLevels(now),
        .headsUpMarks = learning.recentHeadsUpMarks(now),
        .paused = learning.trace().intervals(LockLearning::memorySpan, now),
        .settings = sources.settings,
        .idleRule = sources.idleRule,
        .fastDrop = learning.fastDropState().value().rule,
        .atMac = sources.atMac,
        .lastLock = learning.latestLock(date),
        .recentLocks = learning.ledgerLocks(recentLockCount),
    };
    // Every record that is not screenLocked is shown as an unlock. Only locks ask
    // wasAutomaticLock, at the record's own time, so unlocks are never automatic.
    for (const auto& record : learning.recentScreenEvents(now)) {
        const bool locked = record.kind == Kind::screenLocked;
        in.screenEvents.push_back(
            {.time = record.time, .locked = locked, .automatic = locked && learning.wasAutomaticLock(record.time)});
    }
    return in;
}

// A run grows while consecutive records qualify and closes at the first one that does not, so a
// lone qualifying record makes a zero-width interval. Example with idleAfter 60 and idle times 50,
// 65, 70, unknown, 80: one run covers the second to the third record and another the fifth alone.
std::vector<SignalTrace::Interval> SignalGraphModel::idleIntervals(const std::vector<Record>& signal,
                                                                   double idleAfter) {
    std::vector<SignalTrace::Interval> runs;
    std::optional<SignalTrace::Interval> run;
    for (const auto& record : signal) {
        if (record.idle && record.idle->count() >= idleAfter) {
            if (run)
                run->end = record.time;
            else
                run = SignalTrace::Interval{record.time, record.time};
        } else if (run) {
            runs.push_back(*run);
            run.reset();
        }
    }
    // Closes a run still open at the last record.
    if (run) runs.push_back(*run);
    return runs;
}

// Keeps only records with a smoothed value, then scans all of them for each one's window, so the
// work grows with the square of the record count.
std::vector<std::pair<Uptime, double>> SignalGraphModel::usualSignalSeries(const std::vector<Record>& signal) {
    std::vector<std::pair<Uptime, double>> smoothed;
    for (const auto& record : signal) {
        if (record.smoothed) smoothed.emplace_back(record.time, *record.smoothed);
    }
    std::vector<std::pair<Uptime, double>> series;
    std::vector<double> values;
    for (const auto& [time, value] : smoothed) {
        values.clear();
        for (const auto& [other, otherValue] : smoothed) {
            if (other >= time - usualFrom && other <= time - usualTo) values.push_back(otherValue);
        }
        // Early points of the trace have too few values in their window and get no usual value, so
        // the series can start later than the signal.
        if (values.size() < usualMinimum) continue;
        // size/2 is the upper middle for an even count: with 20 values, nth_element places the
        // 11th smallest here.
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        series.emplace_back(time, *middle);
    }
    return series;
}

SignalGraphModel::Display SignalGraphModel::build(const Inputs& in, Uptime now,
                                                  const std::function<std::string(VelmorandCore::Date)>& shortTime) {
    Display out;
    auto& marks = out.marks;

    const auto idle = idleIntervals(in.signal, in.idleRule.idleAfter);
    for (const auto& band : idle) {
        // Idle bands fill only a strip from the bottom edge at -100 up to -96 dBm; the paused
        // bands below have no y bounds and cover the full height.
        marks.push_back(Band{"Idle", ago(band.start, now), ago(band.end, now), weakest, -96, C::teal, 0.3});
    }
    for (const auto& band : in.paused) {
        marks.push_back(
            Band{"Paused", ago(band.start, now), ago(band.end, now), std::nullopt, std::nullopt, C::secondary, 0.18});
    }
    marks.push_back(Dots{"Raw", points(in.signal, now, [](const Record& r) -> std::optional<double> { return r.rssi; }),
                         C::secondary, 0.3, 8});
    marks.push_back(Line{"Signal",
                         points(in.signal, now, [](const Record& r) -> std::optional<double> { return r.smoothed; }),
                         {.colour = C::accent, .opacity = 1, .width = 2, .dash = {}}});

    std::vector<Point> usual;
    // The usual series is computed only when a rule that draws from it is on; an empty result
    // suppresses the usual, trigger and fast-drop lines and their legend flags.
    if (in.fastDrop.isEnabled || in.idleRule.isEnabled) {
        for (const auto& [time, value] : usualSignalSeries(in.signal)) usual.push_back({ago(time, now), value});
    }
    // Copies the usual line shifted down by a rule's drop: a usual value of -60 with a drop of 12
    // gives a point at -72.
    const auto below = [&usual](double drop) {
        auto shifted = usual;
        for (auto& point : shifted) point.y -= drop;
        return shifted;
    };
    if (!usual.empty()) {
        marks.push_back(Line{"Usual", usual, {C::secondary, 0.9, 1.5, {2, 2}}});
        if (in.idleRule.isEnabled) marks.push_back(Line{"Trigger", below(in.idleRule.drop), {C::orange, 1, 1, dotted}});
        if (in.fastDrop.isEnabled) marks.push_back(Line{"FastDrop", below(in.fastDrop.drop), {C::pink, 1, 1, dotted}});
    }

    for (const auto& event : in.screenEvents) {
        marks.push_back(
            Rule{event.locked ? "Locked" : "Unlocked", true, ago(event.time, now), {screenColour(event), 0.5, 2, {}}});
    }
    for (const auto& mark : in.headsUpMarks) {
        marks.push_back(Rule{"HeadsUp", true, ago(mark.time, now), headsUpStroke(mark.kind)});
    }

    using LevelMark = LockLearningHooks::LevelMark;
    // Level lines over time need at least two level marks. With fewer, the lock and watch levels
    // come from settings as horizontal rules with annotations, and neither the warning nor the
    // adaptive level is drawn.
    const bool history = in.levels.size() >= 2;
    const bool showsAdaptive = history && adaptiveDiffers(in.levels);
    if (history) {
        marks.push_back(Line{"Lock",
                             points(in.levels, now, [](const LevelMark& m) -> std::optional<double> { return m.lock; }),
                             levelStroke(C::red)});
        marks.push_back(Line{"Warn",
                             points(in.levels, now, [](const LevelMark& m) -> std::optional<double> { return m.warn; }),
                             levelStroke(C::yellow)});
        if (showsAdaptive) {
            marks.push_back(Line{"Adaptive",
                                 points(in.levels, now, [](const LevelMark& m) { return m.adaptive; }),
                                 {C::purple, 1, 1.5, dotted}});
        }
    } else {
        marks.push_back(Rule{"Lock", false, in.settings.farThreshold, levelStroke(C::red)});
        // After the y come above and leading: the lock label sits below its rule at the leading
        // edge, while the at-computer label sits above its rule at the trailing edge.
        out.annotations.push_back({text("Lock level"), in.settings.farThreshold, false, true, C::red});
    }
    if (in.atMac) {
        marks.push_back(Rule{"AtMac", false, *in.atMac, {C::secondary, 1, 1, dotted}});
        out.annotations.push_back({text("Weakest at your computer"), *in.atMac, true, false, C::secondary});
    }
    // The watch level is appended after the at-computer rule, so it draws on top of it.
    if (history) {
        marks.push_back(
            Line{"Watch", points(in.levels, now, [](const LevelMark& m) -> std::optional<double> { return m.watch; }),
                 levelStroke(C::green)});
    } else {
        marks.push_back(Rule{"Watch", false, in.settings.nearThreshold, levelStroke(C::green)});
        out.annotations.push_back({text("Watch level"), in.settings.nearThreshold, true, true, C::green});
    }

    out.axisLabels = axisLabels();
    out.accessibleLabel = text("Signal from your iPhone, last two minutes");
    // The accessible value reflects only whether the latest record has a smoothed value.
    const bool reading = !in.signal.empty() && in.signal.back().smoothed.has_value();
    out.accessibleValue = text(reading ? "Reading shown on the graph" : "No reading");
    out.legend = legendFlags(in, !usual.empty(), showsAdaptive, idle);
    out.caption = text(
        "Velmorand locks the computer when the signal stays under the lock or adaptive level, drops sharply, or drops "
        "while the computer has had no input.");
    out.lastLock = lastLock(in.lastLock, shortTime);
    out.recentLocks = in.recentLocks;
    return out;
}

}  // namespace Velmorand
