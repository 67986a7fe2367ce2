/*
 * Drives the HeadsUp state machine one step at a time with fixed timestamps and checks the action
 * it returns: warn or cancel with an id, or none. A stretch is a run of steps in which the phase
 * is armed, the link is connected and the user is not at the computer. Within a stretch a warning
 * is given once, either after the signal has stayed below the warn level for a second or when the
 * lock deadline is seven seconds away. Successive warnings are spaced sixty seconds apart unless
 * forced. EndedWarningMemory is tested last, for matching an ended warning id within a 120-second
 * window.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <type_traits>

#include "VelmorandCore/link/EndedWarningMemory.hpp"
#include "VelmorandCore/link/HeadsUp.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

using Action = HeadsUp::Action;

// Armed, connected, not at the computer: the state in which a stretch can run.
Status armed(std::optional<double> smoothed, std::optional<double> lockDeadline = std::nullopt) {
    Status status;
    status.phase = Phase::armed;
    status.isConnected = true;
    status.smoothedRSSI = smoothed;
    status.lockDeadline = at(lockDeadline);
    return status;
}

// With the 2 dB hysteresis seen in the first test, a reading still counts as below up to -69, and
// -68 ends the stretch.
constexpr double warnLevel = -70;

}  // namespace

// Trace: the signal is first below at 100, nothing happens at 100.5, and the warning comes at 101,
// one second later, using id 1 and advancing the next id to 2.
TEST(HeadsUp, WarnsOnceTheSignalHasStayedBelowAndTakesItBackAboveTheHysteresis) {
    HeadsUp headsUp(1);
    EXPECT_EQ(headsUp.step(armed(-72), warnLevel, false, at(100)), Action::none());
    EXPECT_EQ(headsUp.belowSince(), at(100));
    EXPECT_EQ(headsUp.step(armed(-72), warnLevel, false, at(100.5)), Action::none());
    EXPECT_EQ(headsUp.step(armed(-72), warnLevel, false, at(101)), Action::warn(1));
    EXPECT_EQ(headsUp.activeID(), 1);
    EXPECT_EQ(headsUp.stretchWarnedAt(), at(101));
    EXPECT_EQ(headsUp.nextID(), 2);

    // Within 2 dB above the warn level it still counts as below.
    EXPECT_EQ(headsUp.step(armed(-69), warnLevel, false, at(102)), Action::none());
    EXPECT_EQ(headsUp.belowSince(), at(100));
    EXPECT_TRUE(headsUp.isActive(1));

    // Ending the stretch clears belowSince, the active id and the stretch's warn time, but keeps
    // lastWarnedAt at 101, which the spacing rule still needs.
    EXPECT_EQ(headsUp.step(armed(-68), warnLevel, false, at(103)), Action::cancel(1));
    EXPECT_EQ(headsUp.belowSince(), std::nullopt);
    EXPECT_EQ(headsUp.activeID(), std::nullopt);
    EXPECT_EQ(headsUp.stretchWarnedAt(), std::nullopt);
    EXPECT_FALSE(headsUp.warnedThisStretch());
    EXPECT_EQ(headsUp.lastWarnedAt(), at(101));
}

// A missing reading leaves the below timer running; a missing warn level resets it.
TEST(HeadsUp, BelowTrackingWithoutAReadingOrWarnLevel) {
    HeadsUp headsUp(1);
    headsUp.step(armed(-72, 200), warnLevel, false, at(100));
    headsUp.step(armed(std::nullopt, 200), warnLevel, false, at(100.5));
    EXPECT_EQ(headsUp.belowSince(), at(100));  // no reading: kept
    EXPECT_EQ(headsUp.step(armed(-72, 200), std::nullopt, false, at(101)), Action::none());
    EXPECT_EQ(headsUp.belowSince(), std::nullopt);  // no warn level: never below
}

// With the deadline at 110, the step at 102.9 is 7.1 seconds early and does nothing, while at 103
// it is exactly 7 seconds away and warns.
TEST(HeadsUp, WarnsWhenTheLockDeadlineIsNear) {
    HeadsUp headsUp(1);
    EXPECT_EQ(headsUp.step(armed(-60, 110), warnLevel, false, at(102.9)), Action::none());
    EXPECT_EQ(headsUp.step(armed(-60, 110), warnLevel, false, at(103)), Action::warn(1));
    // One warning per stretch.
    EXPECT_EQ(headsUp.step(armed(-60, 110), warnLevel, false, at(104)), Action::none());
    // Even a forced step does not repeat a warning within the same stretch.
    EXPECT_EQ(headsUp.step(armed(-60, 110), warnLevel, true, at(105)), Action::none());
}

// The first warning is at 103 and its stretch ends at 120. The second stretch has its deadline at
// 155, so the warning becomes due at 148, before the scan starts. Forced, it comes on the first
// step at 150; unforced, it waits until 163, which is 103 plus 60 seconds of spacing.
TEST(HeadsUp, SpacesWarningsUnlessForced) {
    for (const bool force : {false, true}) {
        HeadsUp headsUp(1);
        ASSERT_EQ(headsUp.step(armed(-60, 110), warnLevel, false, at(103)), Action::warn(1));
        ASSERT_EQ(headsUp.step(armed(-60), warnLevel, false, at(120)), Action::cancel(1));

        std::optional<double> warnedAt;
        // Time is stepped in whole tenths and then divided, so each t is an exact decimal instead
        // of a sum of accumulated 0.1 steps.
        for (int tenths = 1500; tenths < 1700 && !warnedAt; ++tenths) {
            const double t = tenths / 10.0;
            const Action action = headsUp.step(armed(-60, 155), warnLevel, force, at(t));
            if (action == Action::warn(2))
                warnedAt = t;
            else
                ASSERT_EQ(action, Action::none()) << t;
        }
        ASSERT_TRUE(warnedAt);
        EXPECT_EQ(*warnedAt, force ? 150 : 163) << force;
    }
}

TEST(HeadsUp, LeavingTheStretchConditionCancelsButKeepsTheSpacing) {
    Status grace = armed(-80, 101);
    grace.phase = Phase::grace;
    Status notConnected = armed(-80, 101);
    notConnected.isConnected = false;
    Status atTheMac = armed(-80, 101);
    atTheMac.atTheMac = true;

    // Each status breaks exactly one stretch condition: the grace phase, a lost connection, or the
    // user being at the computer.
    for (const Status& outside : {grace, notConnected, atTheMac}) {
        HeadsUp headsUp(7);
        EXPECT_EQ(headsUp.step(outside, warnLevel, true, at(100)), Action::none());  // forcing does not help
        ASSERT_EQ(headsUp.step(armed(-80, 101), warnLevel, false, at(100)), Action::warn(7));
        EXPECT_EQ(headsUp.step(outside, warnLevel, true, at(101)), Action::cancel(7));
        EXPECT_EQ(headsUp.stretchWarnedAt(), std::nullopt);
        EXPECT_EQ(headsUp.belowSince(), std::nullopt);
        EXPECT_EQ(headsUp.lastWarnedAt(), at(100));
        // The spacing counts from the warning at 100, so a new stretch at 102 stays quiet and the
        // next warning is at 160 with id 8.
        EXPECT_EQ(headsUp.step(armed(-80, 105), warnLevel, false, at(102)), Action::none());
        EXPECT_EQ(headsUp.step(armed(-80, 105), warnLevel, false, at(160)), Action::warn(8));
    }
}

// Id 0 is never handed out: a start value of 0 begins at 1, and after 65535 the counter wraps to
// 1.
TEST(HeadsUp, IdsSkipZero) {
    EXPECT_EQ(HeadsUp(0).nextID(), 1);
    HeadsUp headsUp(65535);
    EXPECT_EQ(headsUp.step(armed(-60, 100), warnLevel, false, at(100)), Action::warn(65535));
    EXPECT_EQ(headsUp.nextID(), 1);
}

TEST(HeadsUp, AnsweredForgottenAndClearedWarnings) {
    HeadsUp answered(1);
    answered.step(armed(-60, 100), warnLevel, false, at(100));
    // end succeeds only for the active id, and only once.
    EXPECT_FALSE(answered.end(2));
    EXPECT_TRUE(answered.isActive(1));
    EXPECT_TRUE(answered.end(1));
    EXPECT_FALSE(answered.isActive(1));
    EXPECT_FALSE(answered.end(1));
    // The stretch stays warned, and its end has nothing left to take back.
    EXPECT_EQ(answered.step(armed(-60, 100), warnLevel, false, at(101)), Action::none());
    EXPECT_EQ(answered.step(armed(-60), warnLevel, false, at(102)), Action::none());

    // A warning that could not be sent is tried again at once with a new id.
    HeadsUp unsent(1);
    unsent.step(armed(-60, 100), warnLevel, false, at(100));
    // Forgetting drops the active id and the stretch's warned mark, so the next step warns again
    // at once with the next id, without waiting for the spacing.
    unsent.forgetWarning();
    EXPECT_EQ(unsent.activeID(), std::nullopt);
    EXPECT_EQ(unsent.step(armed(-60, 100), warnLevel, false, at(101)), Action::warn(2));

    // After still here, the next warning may come as soon as the signal has been low again.
    HeadsUp cleared(1);
    cleared.step(armed(-72), warnLevel, false, at(100));
    cleared.step(armed(-72), warnLevel, false, at(101));
    cleared.end(1);
    // clearTimes resets the below timer and the spacing but keeps the id counter, so the next
    // warning still needs a fresh second of low signal.
    cleared.clearTimes();
    EXPECT_EQ(cleared.belowSince(), std::nullopt);
    EXPECT_EQ(cleared.nextID(), 2);
    EXPECT_EQ(cleared.step(armed(-72), warnLevel, false, at(102)), Action::none());
    EXPECT_EQ(cleared.step(armed(-72), warnLevel, false, at(103)), Action::warn(2));
}

// The memory matches a remembered id only within 120 seconds of the time it ended, with 120 itself
// included. A match clears the memory back to its default, so a second query with the same id
// fails. A miss leaves the memory unchanged.
TEST(EndedWarningMemory, MatchesTheEndedWarningOnceWithinTheWindow) {
    const Date ended{800'000'000};
    EndedWarningMemory memory;
    EXPECT_FALSE(memory.matches(5, ended));
    memory.remember(5, ended);
    EXPECT_FALSE(memory.matches(6, ended + 1s));
    EXPECT_EQ(memory.id, 5);  // no match changes nothing
    EXPECT_TRUE(memory.matches(5, ended + 120s));
    EXPECT_EQ(memory, EndedWarningMemory{});
    EXPECT_FALSE(memory.matches(5, ended + 120s));

    memory.remember(5, ended);
    EXPECT_FALSE(memory.matches(5, ended + 120.5s));
    // A NaN date fails the window comparison, so it never matches and leaves the memory in place.
    EXPECT_FALSE(memory.matches(5, Date{std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_EQ(memory.endedAt, ended);
}
