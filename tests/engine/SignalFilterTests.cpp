#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "VelmorandCore/engine/SignalFilter.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

// The median as it was before the windows were kept sorted: a fresh selection per event.
double selectedMedian(std::vector<double> values) {
    const std::size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1) return *middle;
    const double lower = *std::max_element(values.begin(), middle);
    return lower * 0.5 + *middle * 0.5;
}

// The filter over that median, as it was.
struct ReferenceFilter {
    SignalFilter::Configuration configuration;
    std::vector<double> window;
    std::optional<double> median;
    std::optional<double> smoothed;

    std::optional<double> add(double value) {
        if (!SignalFilter::isUsable(value)) return smoothed;
        window.push_back(value);
        if (window.size() > static_cast<std::size_t>(configuration.medianWindow)) window.erase(window.begin());
        median = selectedMedian(window);
        const double factor = configuration.smoothingFactor;
        smoothed = smoothed ? (1 - factor) * *smoothed + *median * factor : *median;
        return smoothed;
    }
};

// The baseline over the same samples, gathered and selected afresh; nullopt for "no answer",
// and a NaN among the window's values, which has no median, gives NaN here.
std::optional<double> referenceBaseline(const FastDropBaseline& baseline, Uptime now) {
    std::vector<double> window;
    for (const auto& [time, value] : baseline.samples()) {
        if (time >= now - FastDropBaseline::span - FastDropBaseline::skipRecent &&
            time <= now - FastDropBaseline::skipRecent)
            window.push_back(value);
    }
    if (window.size() < FastDropBaseline::minimumCount) return std::nullopt;
    if (std::ranges::any_of(window, [](double v) { return std::isnan(v); })) return kNaN;
    return selectedMedian(window);
}

// Bit for bit: tells -0 from 0.
std::optional<std::uint64_t> bits(std::optional<double> value) {
    if (!value) return std::nullopt;
    return std::bit_cast<std::uint64_t>(*value);
}

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// A signal wandering around -60 dBm, often repeating itself, with hostile values mixed in.
class HostileReadings {
public:
    explicit HostileReadings(std::uint32_t seed) : random_(seed) {}

    double next() {
        static constexpr double hostile[] = {kNaN,   kInf, -kInf, -kMax, kMax,    -kMax / 3, -1e308,
                                             -kTiny, -0.0, 0.0,   4.0,   -1e-300, -127,      -1};
        const auto pick = random_() % 10;
        if (pick < 2) return last_;
        if (pick < 4) return last_ = hostile[random_() % std::size(hostile)];
        level_ = std::clamp(level_ + std::normal_distribution<double>(0, 3)(random_), -100.0, -30.0);
        return last_ = std::round(level_);
    }
    std::mt19937& random() { return random_; }

private:
    std::mt19937 random_;
    double level_ = -60;
    double last_ = -60;
};

}  // namespace

TEST(SignalFilter, MedianThenExponentialSmoothing) {
    SignalFilter filter({5, 0.3});
    EXPECT_EQ(filter.add(-60), -60);
    EXPECT_DOUBLE_EQ(*filter.add(-62), -60.3);
    EXPECT_DOUBLE_EQ(*filter.add(-90), -60.81);  // the spike is not the median
    EXPECT_EQ(filter.median(), -62);
}

TEST(SignalFilter, UnusableReadingsChangeNothing) {
    SignalFilter filter({5, 0.3});
    for (double bad : {0.0, 3.0, kInf, -kInf, kNaN}) EXPECT_EQ(filter.add(bad), std::nullopt);
    filter.add(-70);
    const SignalFilter before = filter;
    for (double bad : {0.0, 3.0, kInf, -kInf, kNaN}) EXPECT_EQ(filter.add(bad), -70);
    EXPECT_EQ(filter, before);
}

TEST(SignalFilter, WindowOfOneAndFactorOneFollowTheReading) {
    SignalFilter filter({1, 1});
    for (double v : {-60.0, -80.0, -55.0}) {
        EXPECT_EQ(filter.add(v), v);
        EXPECT_EQ(filter.window().size(), 1u);
    }
}

TEST(SignalFilter, ConfigurationClamps) {
    struct Case {
        std::int64_t window;
        double factor;
        std::int64_t expectedWindow;
        double expectedFactor;
    };
    for (const auto& c : {Case{0, 0, 1, 0.0001}, Case{-3, 2, 1, 1}, Case{5, kNaN, 5, 0.0001}, Case{5, kInf, 5, 1},
                          Case{7, 0.3, 7, 0.3}}) {
        const SignalFilter::Configuration config(c.window, c.factor);
        EXPECT_EQ(config.medianWindow, c.expectedWindow);
        EXPECT_EQ(config.smoothingFactor, c.expectedFactor);
    }
}

TEST(SignalFilter, HugeReadingsKeepTheSmoothedValueFinite) {
    SignalFilter filter({2, 0.3});
    filter.add(-1e308);
    EXPECT_EQ(filter.add(-1e308), -1e308);
}

TEST(SignalFilter, ResetKeepsConfiguration) {
    SignalFilter filter({5, 0.3});
    filter.add(-60);
    filter.reset();
    EXPECT_EQ(filter, SignalFilter({5, 0.3}));
    EXPECT_EQ(filter.add(-70), -70);
}

TEST(FastDropBaseline, NeedsTwentyValuesAgedTenToSeventySeconds) {
    FastDropBaseline baseline;
    // 19 qualifying values at times 0..18; now = 28 makes them 10..28 s old.
    for (int i = 0; i < 19; ++i) baseline.add(-60 - i, uptimeAt(i));
    EXPECT_EQ(baseline.baseline(uptimeAt(28)), std::nullopt);
    baseline.add(-79, uptimeAt(19));
    EXPECT_EQ(baseline.baseline(uptimeAt(29)), -69.5);  // mean of the 10th and 11th smallest
}

TEST(FastDropBaseline, WindowEndsAreInclusive) {
    FastDropBaseline baseline;
    for (int i = 0; i < 19; ++i) baseline.add(-60, uptimeAt(50 + i));  // 19 values inside any window below
    baseline.add(-90, uptimeAt(100 - 10));                             // exactly 10 s old at 100
    EXPECT_EQ(baseline.baseline(uptimeAt(100)).has_value(), true);

    FastDropBaseline edges;
    for (int i = 0; i < 19; ++i) edges.add(-60, uptimeAt(40 + i));
    edges.add(-90, uptimeAt(30));  // exactly 70 s old at 100
    EXPECT_TRUE(edges.baseline(uptimeAt(100)));
    EXPECT_FALSE(edges.baseline(uptimeAt(100.5)));          // 70.5 s old no longer counts...
    EXPECT_EQ(edges.samples().back().first, uptimeAt(30));  // ...but is still kept

    FastDropBaseline recent;
    for (int i = 0; i < 19; ++i) recent.add(-60, uptimeAt(40 + i));
    recent.add(-90, uptimeAt(90.5));  // 9.5 s old at 100
    EXPECT_FALSE(recent.baseline(uptimeAt(100)));
}

TEST(FastDropBaseline, DropsOnlyALeadingRunOlderThanSeventyFiveSeconds) {
    FastDropBaseline baseline;
    baseline.add(-60, uptimeAt(20));
    baseline.add(-61, uptimeAt(30));
    baseline.add(-62, uptimeAt(90));
    baseline.add(-63, uptimeAt(100));  // cut-off 25
    ASSERT_EQ(baseline.samples().size(), 3u);
    EXPECT_EQ(baseline.samples().front().first, uptimeAt(30));
}

TEST(SignalFilter, KeepsTheSelectedMedianBitForBitOnHostileStreams) {
    for (const std::int64_t window : {1, 2, 5, 6, 61}) {
        for (const double factor : {0.3, 1.0, 0.0001}) {
            SCOPED_TRACE(testing::Message() << "window " << window << ", factor " << factor);
            HostileReadings readings(static_cast<std::uint32_t>(window * 100 + factor * 10));
            SignalFilter filter({window, factor});
            ReferenceFilter reference{{window, factor}, {}, {}, {}};
            for (int i = 0; i < 3000; ++i) {
                if (readings.random()() % 500 == 0) {
                    filter.reset();
                    reference = ReferenceFilter{{window, factor}, {}, {}, {}};
                }
                const double value = readings.next();
                ASSERT_EQ(bits(filter.add(value)), bits(reference.add(value))) << "reading " << i;
                ASSERT_EQ(bits(filter.median()), bits(reference.median)) << "reading " << i;
            }
        }
    }
}

// The baseline asked at times as the engine asks (now, or later after ticks without a
// reading) and at times it never uses (earlier, far later), after every sample.
TEST(FastDropBaseline, KeepsTheSelectedMedianBitForBitOnHostileStreams) {
    struct Case {
        const char* name;
        std::vector<double> steps;  // between sample times, drawn at random
    };
    const Case cases[] = {
        {"once a second", {1}},
        {"uneven, in order", {0, 0.25, 1, 1, 1, 1, 3, 40, 200}},
        {"out of order and NaN times", {1, 1, 1, 1, 0.5, -3, -80, kNaN, 1, 1}},
    };
    const double askedAfter[] = {0, 0, 0, 0.5, 1, 9.5, 10, 35, 70, 80, -5, -60, kNaN};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileReadings readings(static_cast<std::uint32_t>(c.steps.size()));
        auto& random = readings.random();
        FastDropBaseline baseline;
        double time = 0;
        for (int i = 0; i < 5000; ++i) {
            if (random() % 1000 == 0) baseline.reset();
            const double step = c.steps[random() % c.steps.size()];
            time = std::isnan(step) ? kNaN : (std::isnan(time) ? 0 : time) + step;
            const double value = readings.next();
            // Made non-positive, as smoothed readings are; NaN stays in.
            baseline.add(std::signbit(value) ? value : -value, uptimeAt(time));
            if (random() % 3 == 0) continue;  // the engine asks only when a rule needs it
            const Uptime now = uptimeAt(time + askedAfter[random() % std::size(askedAfter)]);
            const auto expected = referenceBaseline(baseline, now);
            const auto got = baseline.baseline(now);
            ASSERT_EQ(got.has_value(), expected.has_value()) << "sample " << i;
            // With a NaN in the window any value will do, as before.
            if (expected && !std::isnan(*expected)) {
                ASSERT_EQ(bits(got), bits(expected)) << "sample " << i;
            }
        }
    }
}
