#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "VelmorandCore/engine/ContinuousTime.hpp"

using namespace VelmorandCore;

namespace {
double secondsOf(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

TEST(ContinuousTime, CountsAtLeastTheTimeThatPassed) {
    const ContinuousInstant before = ContinuousTime::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(ContinuousTime::now() - before, std::chrono::milliseconds(20));
}

TEST(ContinuousTime, IncludesTimeSpentAsleep) {
    // The uptime stops during a suspend while this clock runs on, so it can only be ahead.
    const double uptime = secondsOf(CLOCK_MONOTONIC);
    const auto seconds = [] { return ContinuousTime::now().time_since_epoch().count(); };
    EXPECT_GE(seconds(), uptime);
    EXPECT_NEAR(seconds(), secondsOf(CLOCK_BOOTTIME), 1.0);
}
