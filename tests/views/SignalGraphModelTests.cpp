/*
 * Checks SignalGraphModel, which turns signal readings, level marks, rule settings and
 * lock-learning records into chart marks for the last two minutes. The marks are lines, rules and
 * bands, each tagged with a series name, plus legend entries, annotations, accessibility text and
 * a last-lock summary. Model::build takes Inputs, the current uptime and a date formatter, and
 * gather fills those Inputs from the learning store. The free tests use a fixed now and the
 * quiet() baseline, while the fixture at the end goes through gather in a simulated world. x
 * positions are seconds relative to now, so a mark 10 s ago sits at x = -10.
 */
#include "Velmorand/views/SignalGraphModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"
#include "common/TestSupport.hpp"

namespace Velmorand {
namespace {

using VelmorandCore::DebugLogRecord;
using VelmorandCore::Phase;
using VelmorandCore::Seconds;
using VelmorandCore::Settings;
using VelmorandCore::Uptime;
using VelmorandCore::test::at;
using Kind = DebugLogRecord::Kind;
using Model = SignalGraphModel;
using LevelMark = LockLearningHooks::LevelMark;

// The fixed uptime all readings are placed against; display x values are offsets from it.
constexpr Uptime now = at(1000);

// An armed rssi record secondsAgo before now, with the same value as raw and smoothed. idle, when
// given, becomes the record's idle time in seconds.
DebugLogRecord reading(double secondsAgo, std::optional<double> smoothed, std::optional<double> idle = std::nullopt) {
    return {now - Seconds(secondsAgo),
            Kind::rssi,
            smoothed,
            smoothed,
            Phase::armed,
            idle ? std::optional<Seconds>(*idle) : std::nullopt};
}

// Standard settings with an idle delay of 5 s and no records, the empty baseline each test adds
// to.
Model::Inputs quiet() {
    Model::Inputs in;
    in.settings = Settings::standard();
    in.idleRule.idleAfter = 5;
    return in;
}

// Every date formats to the same text, so headings can be compared exactly.
Model::Display build(const Model::Inputs& in) {
    return Model::build(in, now, [](VelmorandCore::Date) { return std::string("10:41 AM"); });
}

// Collects marks of one variant alternative T whose series matches, in draw order.
template <class T>
std::vector<T> marksOf(const Model::Display& display, std::string_view series) {
    std::vector<T> found;
    for (const auto& mark : display.marks) {
        if (const auto* item = std::get_if<T>(&mark); item && item->series == series) found.push_back(*item);
    }
    return found;
}

std::vector<std::string> seriesOf(const Model::Display& display) {
    std::vector<std::string> names;
    // Visits whichever alternative each mark holds to list series names in draw order.
    for (const auto& mark : display.marks) std::visit([&names](const auto& m) { names.push_back(m.series); }, mark);
    return names;
}

std::vector<std::string> legendLabels(const Model::Display& display) {
    std::vector<std::string> labels;
    for (const auto& entry : legendEntries(display.legend)) labels.push_back(entry.label);
    return labels;
}

TEST(SignalGraphModel, EmptyInputsGiveAxisLabelsFallbackLevelsAndTheFiveFixedLegendEntries) {
    const auto display = build(quiet());
    std::vector<std::pair<double, std::string>> labels;
    for (const auto& label : display.axisLabels) labels.emplace_back(label.x, label.text);
    // Labels sit every 30 s from -120 to now, with or without data.
    EXPECT_EQ(labels, (std::vector<std::pair<double, std::string>>{
                          {-120, "120 s ago"}, {-90, "90 s ago"}, {-60, "60 s ago"}, {-30, "30 s ago"}, {0, "now"}}));
    EXPECT_EQ(legendLabels(display), (std::vector<std::string>{"Signal, smoothed", "Each reading", "Lock level",
                                                               "Watch level", "Warning level"}));
    EXPECT_EQ(display.accessibleLabel, "Signal from your iPhone, last two minutes");
    EXPECT_EQ(display.accessibleValue, "No reading");
    EXPECT_FALSE(display.lastLock);
}

// Fewer than two level marks cannot draw a line: the settings' levels stand in as named rules.
TEST(SignalGraphModel, LevelLinesNeedTwoMarksElseTheSettingsDrawRules) {
    const Settings settings = Settings::standard();
    for (const int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        auto in = quiet();
        for (int i = 0; i < count; ++i) {
            // Marks one second apart, 10 and 9 seconds ago.
            in.levels.push_back({.time = now - Seconds(10 - i), .lock = -80, .watch = -60, .warn = -70});
        }
        const auto display = build(in);
        if (count < 2) {
            // With zero or one mark, the rules come from farThreshold and nearThreshold, not from
            // the single mark's values.
            EXPECT_EQ(marksOf<Model::Rule>(display, "Lock").at(0).at, settings.farThreshold);
            EXPECT_EQ(marksOf<Model::Rule>(display, "Watch").at(0).at, settings.nearThreshold);
            EXPECT_TRUE(marksOf<Model::Line>(display, "Warn").empty());
            ASSERT_EQ(display.annotations.size(), 2u);
            EXPECT_EQ(display.annotations[0],
                      (Model::Annotation{"Lock level", settings.farThreshold, false, true, ChartColour::red}));
            EXPECT_EQ(display.annotations[1],
                      (Model::Annotation{"Watch level", settings.nearThreshold, true, true, ChartColour::green}));
        } else {
            EXPECT_TRUE(display.annotations.empty());
            EXPECT_EQ(marksOf<Model::Line>(display, "Lock").at(0).points,
                      (std::vector<Model::Point>{{-10, -80}, {-9, -80}}));
            // The Warn line is built from the marks' warn values, one point per mark.
            EXPECT_EQ(marksOf<Model::Line>(display, "Warn").at(0).points.at(1), (Model::Point{-9, -70}));
            EXPECT_EQ(marksOf<Model::Line>(display, "Watch").at(0).stroke.colour, ChartColour::green);
            EXPECT_TRUE(marksOf<Model::Rule>(display, "Lock").empty());
        }
    }
}

TEST(SignalGraphModel, AdaptiveLineOnlyWhenItDiffersByMoreThanOneDecibel) {
    struct Case {
        std::optional<double> adaptive;
        bool drawn;
    };
    // -81 is within 1 dB of the -80 lock level and is not drawn, while -78.5 is 1.5 dB away and
    // is.
    for (const auto& c : {Case{std::nullopt, false}, Case{-81, false}, Case{-78.5, true}}) {
        SCOPED_TRACE(c.adaptive.value_or(0));
        auto in = quiet();
        in.levels = {
            LevelMark{.time = now - Seconds(2), .lock = -80, .watch = -60, .warn = -70},
            LevelMark{.time = now - Seconds(1), .lock = -80, .watch = -60, .warn = -70, .adaptive = c.adaptive}};
        const auto display = build(in);
        const auto adaptive = marksOf<Model::Line>(display, "Adaptive");
        EXPECT_EQ(!adaptive.empty(), c.drawn);
        EXPECT_EQ(display.legend.showsAdaptive, c.drawn);
        if (c.drawn) {
            // Only the mark carrying an adaptive value contributes, so the line is a single point
            // at x = -1.
            EXPECT_EQ(adaptive[0].points, (std::vector<Model::Point>{{-1, -78.5}}));
        }
    }
}

// Records a second apart with values -60, -61, ...: the 30th point is the first with twenty
// values 70 to 10 s before it, and takes the upper middle of them.
TEST(SignalGraphModel, UsualSignalTakesTheUpperMiddleOfTwentyOrMoreEarlierValues) {
    std::vector<DebugLogRecord> signal;
    // Readings 100 s to 61 s ago, one per second, with values falling by one each second.
    for (int i = 0; i < 40; ++i) signal.push_back(reading(100 - i, -60.0 - i));
    const auto series = Model::usualSignalSeries(signal);
    ASSERT_FALSE(series.empty());
    EXPECT_EQ(series.front(), std::make_pair(now - Seconds(71), -69.0));  // values -60 ... -79

    signal.resize(29);  // a trace shorter than 30 s has no usual signal
    EXPECT_TRUE(Model::usualSignalSeries(signal).empty());
}

TEST(SignalGraphModel, UsualSignalLinesFollowTheRulesThatAreOn) {
    struct Case {
        bool fastDrop, idleRule;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"Usual", "FastDrop"}},
        {false, true, {"Usual", "Trigger"}},
        {true, true, {"Usual", "Trigger", "FastDrop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fastDrop << c.idleRule);
        auto in = quiet();
        // Sixty flat readings at -60 give a usual signal of -60.
        for (int i = 0; i < 60; ++i) in.signal.push_back(reading(60 - i, -60));
        // Derived lines sit below the usual signal: the fast-drop line at -60 - 21 = -81 and the
        // idle trigger at -60 - 12 = -72, as checked below.
        in.fastDrop = {.isEnabled = c.fastDrop, .drop = 21, .floor = -68};
        in.idleRule = {.isEnabled = c.idleRule, .idleAfter = 5, .drop = 12};
        const auto display = build(in);
        std::vector<std::string> lines;
        // Only these three series are compared. Their order in the expectation is their draw
        // order, Trigger before FastDrop.
        for (const auto& name : seriesOf(display)) {
            if (name == "Usual" || name == "Trigger" || name == "FastDrop") lines.push_back(name);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(display.legend.showsFastDrop, c.fastDrop);
        EXPECT_EQ(display.legend.showsIdleRule, c.idleRule);
        if (c.fastDrop) {
            EXPECT_EQ(marksOf<Model::Line>(display, "FastDrop")[0].points.at(0).y, -81);
        }
        if (c.idleRule) {
            EXPECT_EQ(marksOf<Model::Line>(display, "Trigger")[0].points.at(0).y, -72);
        }
    }
}

TEST(SignalGraphModel, IdleRunsOfKnownIdleTimesAtLeastTheRulesDelay) {
    // Idle times are 6, 7, missing, 8, 4.9, 5, 120 and 130 against a delay of 5. A missing value
    // or one under 5 ends a run, giving runs 10 to 9, 7 alone and 5 to 3. The last record counts
    // although it has no smoothed value.
    std::vector<DebugLogRecord> signal{reading(10, -60, 6),  reading(9, -60, 7),           reading(8, -60),
                                       reading(7, -60, 8),   reading(6, -60, 4.9),         reading(5, -60, 5),
                                       reading(4, -60, 120), reading(3, std::nullopt, 130)};
    using Interval = VelmorandCore::SignalTrace::Interval;
    EXPECT_EQ(Model::idleIntervals(signal, 5), (std::vector<Interval>{{now - Seconds(10), now - Seconds(9)},
                                                                      {now - Seconds(7), now - Seconds(7)},
                                                                      {now - Seconds(5), now - Seconds(3)}}));

    // Drawn at the bottom whatever the signal, also while the idle rule is off.
    auto in = quiet();
    in.signal = signal;
    in.idleRule.isEnabled = false;
    const auto bands = marksOf<Model::Band>(build(in), "Idle");
    ASSERT_EQ(bands.size(), 3u);
    // The third run spans x from -5 to -3 inside a fixed strip from -100 to -96 on the y axis.
    EXPECT_EQ(bands[2], (Model::Band{"Idle", -5, -3, -100, -96, ChartColour::teal, 0.3}));
}

TEST(SignalGraphModel, NewestReadingWithoutSmoothedValueReadsNoReading) {
    auto in = quiet();
    // Only the newest record decides. A missing smoothed value reads "No reading" even though the
    // earlier record has one.
    in.signal = {reading(2, -60), reading(1, std::nullopt)};
    EXPECT_EQ(build(in).accessibleValue, "No reading");
    in.signal.pop_back();
    EXPECT_EQ(build(in).accessibleValue, "Reading shown on the graph");
}

// Lock learning as the section reads it, with records, marks and locks filed by the test.
class SignalGraphGather : public test::LearningWorld {
protected:
    Uptime now() { return world.clock().uptime(); }
    Model::Display display() {
        // Gathers with standard settings at the simulated clock's uptime and wall time, then
        // builds with the fixed formatter.
        const auto in = Model::gather(*learning, {.settings = Settings::standard()}, now(), world.clock().wall());
        return Model::build(in, now(), [](VelmorandCore::Date) { return std::string("10:41 AM"); });
    }
};

// A screen lock counts as the app's own when one of its automatic locks lies within 10 s.
TEST_F(SignalGraphGather, ScreenLocksAreRedWithinTenSecondsOfAnAutomaticLockElseOrange) {
    struct Case {
        std::optional<double> automatic;  // s before the screen lock
        ChartColour colour;
        std::string label;
    };
    const Case cases[] = {
        {10, ChartColour::red, "Locked by Velmorand"},
        {10.5, ChartColour::orange, "Locked another way"},
        {std::nullopt, ChartColour::orange, "Locked another way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        launch();
        // The screen lock is 40 s ago, so its vertical rule sits at x = -40.
        const Uptime screen = now() - Seconds(40);
        // An automatic lock exactly 10 s before still counts as the app's own; 10.5 s, or none at
        // all, gives orange.
        if (c.automatic) learning->noteAutomaticLock(screen - Seconds(*c.automatic));
        learning->record({screen, Kind::screenLocked});
        learning->record({screen + Seconds(20), Kind::screenUnlocked});
        const auto shown = display();
        const auto locks = marksOf<Model::Rule>(shown, "Locked");
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_TRUE(locks[0].vertical);
        EXPECT_EQ(locks[0].at, -40);
        EXPECT_EQ(locks[0].stroke, (ChartStroke{c.colour, 0.5, 2, {}}));
        EXPECT_EQ(marksOf<Model::Rule>(shown, "Unlocked").at(0).stroke.colour, ChartColour::green);
        const auto labels = legendLabels(shown);
        EXPECT_NE(std::find(labels.begin(), labels.end(), c.label), labels.end());
        EXPECT_EQ(labels.size(), 7u) << "one of the two lock entries and the unlocked one";
    }
}

TEST_F(SignalGraphGather, MarksPausedBandsAndLastLockComeFromLearning) {
    launch();
    using MarkKind = LockLearningHooks::HeadsUpMark::Kind;
    // The first heads-up mark, the timer start, is orange, and each reset is gray.
    learning->addHeadsUpMark(MarkKind::timerStarted, now() - Seconds(30));
    learning->addHeadsUpMark(MarkKind::timerReset, now() - Seconds(20));
    learning->addHeadsUpMark(MarkKind::timerReset, now() - Seconds(10));
    // A pause 50 s ago and a resume 40 s ago make one band from -50 to -40.
    learning->record({now() - Seconds(50), Kind::pause, std::nullopt, std::nullopt, Phase::paused});
    learning->record({now() - Seconds(40), Kind::resume, std::nullopt, std::nullopt, Phase::armed});
    // A 4.4 s lead reads as 4 seconds in the summary, against 5 for 4.5 in the row tests.
    learning->recordLock({.reason = "signalFar",
                          .at = world.clock().wall() - Seconds(60),
                          .settings = Settings::standard(),
                          .smoothed = -80,
                          .raw = -82,
                          .headsUpLead = 4.4});
    const auto shown = display();

    std::vector<ChartStroke> headsUp;
    for (const auto& rule : marksOf<Model::Rule>(shown, "HeadsUp")) headsUp.push_back(rule.stroke);
    EXPECT_EQ(headsUp, (std::vector<ChartStroke>{{ChartColour::orange, 0.45, 2, {}},
                                                 {ChartColour::gray, 0.45, 2, {}},
                                                 {ChartColour::gray, 0.45, 2, {}}}));
    EXPECT_EQ(
        marksOf<Model::Band>(shown, "Paused"),
        (std::vector<Model::Band>{{"Paused", -50, -40, std::nullopt, std::nullopt, ChartColour::secondary, 0.18}}));
    const auto labels = legendLabels(shown);
    // The entries after the five fixed ones come in this order.
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 5, labels.end()),
              (std::vector<std::string>{"Lock timer started", "Lock timer reset", "Paused"}));

    ASSERT_TRUE(shown.lastLock);
    EXPECT_EQ(shown.lastLock->heading, "Last lock, 10:41 AM");
    EXPECT_FALSE(shown.lastLock->reason.empty());
    EXPECT_EQ(shown.lastLock->headsUp, "A heads-up went out 4 seconds before.");
    EXPECT_EQ(shown.recentLocks.size(), 1u);

    world.runFor(Seconds(61));  // 121 s old
    // Once the lock is older than the 120 s span, no last-lock summary is built.
    EXPECT_FALSE(display().lastLock);
}

TEST_F(SignalGraphGather, LockWithoutAnExplainedReasonShowsNoLastLock) {
    launch();
    // connectionLost has no explained reason, so even a lock filed at this instant gives no
    // summary.
    learning->recordLock({.reason = "connectionLost", .at = world.clock().wall(), .settings = Settings::standard()});
    EXPECT_FALSE(display().lastLock);
}

}  // namespace
}  // namespace Velmorand
