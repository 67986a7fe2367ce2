#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "VelmorandCore/engine/DistanceEstimate.hpp"

using namespace VelmorandCore;
using DistanceEstimate::MeasurementSystem;
using DistanceEstimate::Units;

TEST(DistanceEstimate, MetresFromThePathLossModel) {
    EXPECT_DOUBLE_EQ(DistanceEstimate::metres(-55), 1);
    EXPECT_DOUBLE_EQ(DistanceEstimate::metres(-80), 10);
    EXPECT_DOUBLE_EQ(DistanceEstimate::metres(-105), 100);
    EXPECT_NEAR(DistanceEstimate::metres(-60), 1.585, 0.001);
}

TEST(DistanceEstimate, SliderTextRoundsMoreCoarselyFartherAway) {
    struct Case {
        Units units;
        double level;
        const char* text;
    };
    const Case cases[] = {
        {Units::metres, -45, "About 1 m"},   {Units::metres, -55, "About 1 m"},  {Units::metres, -60, "About 2 m"},
        {Units::metres, -75, "About 6 m"},   {Units::metres, -80, "About 10 m"}, {Units::metres, -90, "About 25 m"},
        {Units::metres, -100, "About 65 m"},  // 63.1 in steps of 5
        {Units::feet, -60, "About 5 ft"},    {Units::feet, -70, "About 15 ft"},  {Units::feet, -75, "About 20 ft"},
        {Units::feet, -80, "About 35 ft"},   {Units::feet, -85, "About 50 ft"},  {Units::feet, -90, "About 80 ft"},
    };
    for (const auto& c : cases) EXPECT_EQ(DistanceEstimate::sliderText(c.units, c.level), c.text) << c.level;
}

TEST(DistanceEstimate, DistancesBeyondCountingNeverOverflow) {
    EXPECT_EQ(DistanceEstimate::sliderText(Units::metres, -2000), "About 9223372036854775807 m");
    EXPECT_EQ(DistanceEstimate::sliderText(Units::feet, std::numeric_limits<double>::quiet_NaN()), "About 1 ft");
}

TEST(DistanceEstimate, FeetOnlyForTheUSMeasurementSystem) {
    EXPECT_TRUE(DistanceEstimate::usesMetric([] { return MeasurementSystem::metric; }));
    EXPECT_FALSE(DistanceEstimate::usesMetric([] { return MeasurementSystem::us; }));
    // The C locale, which a process has until it sets its own, measures in metres.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, nullptr);
    const locale_t previous = uselocale(c);
    EXPECT_EQ(DistanceEstimate::localeMeasurementSystem(), MeasurementSystem::metric);
    EXPECT_TRUE(DistanceEstimate::usesMetric());
    uselocale(previous);
    freelocale(c);
}
