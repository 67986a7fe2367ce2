#include <gtest/gtest.h>

#include "VelmorandCore/reports/ScreenLockSetting.hpp"

using namespace VelmorandCore;

TEST(ScreenLockSetting, ReadsTheStatusText) {
    using S = ScreenLockSetting;
    struct Case {
        std::string_view text;
        S expected;
    };
    const Case cases[] = {
        {"screenLock delay is immediate", S::immediately()},
        {"ScreenLock DELAY IS Immediate\n", S::immediately()},
        {"2024-05-01 10:00:00.000 sysadminctl[123:456] screenLock delay is 300 seconds\n", S::delay(300)},
        {"screenLock delay is 0 seconds", S::immediately()},
        {"screenLock delay is 5", S::delay(5)},
        {"screenLock is off", S::off()},
        {"SCREENLOCK IS OFF; screenLock delay is 300 seconds", S::off()},  // off is tested first
        {"screenLock delay is immediate, delay is 5", S::immediately()},
        {"delay is 7 and delay is 9", S::delay(7)},  // the first phrase counts
        {"screenLock delay is x seconds", S::unknown()},
        {"screenLock delay is ", S::unknown()},
        {"screenLock delay is  300", S::unknown()},  // the run starts right after
        {"screenLock delay is -5", S::unknown()},
        {"screenLock delay is 9223372036854775807", S::delay(9223372036854775807)},
        {"screenLock delay is 9223372036854775808 seconds", S::unknown()},  // past 64 bits
        {"screenLock delay is 5\u00BD seconds", S::unknown()},              // ½ is numeric, not a digit
        {"screenLock delay is \u0665", S::unknown()},                       // an Arabic-Indic five
        {"screenLock delay is 5\u0665", S::unknown()},
        {"screenLock delay is 30s", S::delay(30)},
        {"screenLock delay is 30\xFF", S::delay(30)},  // a bad byte ends the run
        {"Error: screenLock status unavailable", S::unknown()},
        {"", S::unknown()},
    };
    for (const auto& c : cases) EXPECT_EQ(S::fromStatusText(c.text), c.expected) << c.text;
}

TEST(ScreenLockSetting, CombinesTheScreenSaverValues) {
    using S = ScreenLockSetting;
    struct Case {
        std::optional<std::int64_t> ask;
        std::optional<std::int64_t> delay;
        S expected;
    };
    const Case cases[] = {
        {std::nullopt, 5, S::unknown()}, {0, std::nullopt, S::off()}, {0, 5, S::off()},
        {1, std::nullopt, S::unknown()}, {1, 0, S::immediately()},    {1, 5, S::delay(5)},
        {-1, -30, S::delay(-30)},
    };
    for (const auto& c : cases) EXPECT_EQ(S::fromDefaults(c.ask, c.delay), c.expected) << c.ask.value_or(99);
}

TEST(ScreenLockSetting, EqualByCaseAndSeconds) {
    using S = ScreenLockSetting;
    EXPECT_EQ(S::delay(5), S::delay(5));
    EXPECT_NE(S::delay(5), S::delay(6));
    EXPECT_NE(S::delay(0), S::immediately());
    EXPECT_NE(S::off(), S::unknown());
    EXPECT_TRUE(S::immediately().isImmediate());
    EXPECT_FALSE(S::delay(1).isImmediate());
    EXPECT_EQ(S::delay(5).kind(), S::Kind::delay);
    EXPECT_EQ(S::delay(5).seconds(), 5);
}
