#include <gtest/gtest.h>

#include "VelmorandCore/engine/SignalFilter.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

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
