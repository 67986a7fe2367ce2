#include <gtest/gtest.h>

#include <optional>

#include "VelmorandCore/link/MacCardTracker.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Headline = MacWarningCard::Headline;
using Hint = MacWarningCard::Hint;

constexpr auto none = std::nullopt;

Status pending(std::optional<LockReason> reason, std::optional<double> deadline) {
    Status status;
    status.phase = Phase::armed;
    status.isConnected = true;
    status.pendingLockReason = reason;
    status.lockDeadline = at(deadline);
    return status;
}

}  // namespace

TEST(MacWarningCard, HeadlineAndHint) {
    constexpr double startedAt = 40;
    const struct {
        std::optional<LockReason> reason;
        std::optional<double> deadline;
        std::optional<double> warnedAt;
        double warningMinimum;
        double now;
        std::optional<MacWarningCard> expected;
    } cases[] = {
        {LockReason::signalFar, 50, none, 0, 45.3, MacWarningCard{Headline::lockingIn(5), Hint::iPhoneMoving}},
        {LockReason::signalFar, 50, none, 0, 45, MacWarningCard{Headline::lockingIn(5), Hint::iPhoneMoving}},
        {LockReason::signalFar, 50, none, 0, 50, MacWarningCard{Headline::lockingNow(), Hint::iPhoneMoving}},
        {LockReason::signalFar, 50, none, 0, 90, MacWarningCard{Headline::lockingNow(), Hint::iPhoneMoving}},
        // The engine holds the lock until the warning has been out for the minimum.
        {LockReason::signalFar, 48, 45, 10, 50, MacWarningCard{Headline::lockingIn(5), Hint::iPhoneMoving}},
        {LockReason::signalFar, 58, 45, 10, 50, MacWarningCard{Headline::lockingIn(8), Hint::iPhoneMoving}},
        // A lock that waits for a warning that is not out has no known time.
        {LockReason::signalFar, 48, none, 10, 50, MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}},
        {LockReason::signalFar, 48, none, 10, 70, none},
        {LockReason::idleAway, 60, none, 0, 50, MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}},
        {LockReason::idleAway, 60, 45, 0, 50, MacWarningCard{Headline::lockingIn(10), Hint::touchToStay}},
        // Only below the warn level: no deadline.
        {none, none, 45, 10, 69.9, MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}},
        {none, none, 45, 10, 70, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MacWarningCard::make(true, c.reason, at(c.deadline), at(c.warnedAt), Seconds(c.warningMinimum),
                                       at(startedAt), at(c.now)),
                  c.expected)
            << c.deadline.value_or(-1) << " " << c.now;
    }
    EXPECT_EQ(MacWarningCard::make(false, LockReason::signalFar, at(50), none, Seconds(0), at(startedAt), at(45)),
              none);
    EXPECT_EQ(MacWarningCard::countdownDeadline(LockReason::signalFar, at(48), at(45), Seconds(10)), at(55));
    EXPECT_EQ(MacWarningCard::countdownDeadline(LockReason::fastDrop, at(48), none, Seconds(0)), at(48));
    EXPECT_EQ(MacWarningCard::countdownDeadline(LockReason::fastDrop, none, at(45), Seconds(0)), none);
    EXPECT_EQ(Headline::lockingIn(0), Headline::lockingIn(1));
}

TEST(MacCardTracker, ShowsTheCardAndCountsAClickOnlyAfterItWasSeen) {
    MacCardTracker tracker;
    tracker.start(true, at(100));
    EXPECT_FALSE(tracker.shownLongEnough(at(100)));
    const auto card = tracker.update(true, at(100), pending(LockReason::signalFar, 105), true, Seconds(0), at(100));
    EXPECT_EQ(card, (MacWarningCard{Headline::lockingIn(5), Hint::iPhoneMoving}));
    EXPECT_EQ(tracker.shownAt, at(100));
    EXPECT_FALSE(tracker.shownLongEnough(at(100.4)));
    EXPECT_TRUE(tracker.shownLongEnough(at(100.5)));
    tracker.update(false, at(100), pending(LockReason::signalFar, 105), true, Seconds(0), at(101));
    EXPECT_EQ(tracker.shownAt, at(100));

    tracker.stop();
    EXPECT_FALSE(tracker.active);
    EXPECT_EQ(tracker.shownAt, none);
    EXPECT_EQ(tracker.startedAt, at(100));
    EXPECT_FALSE(tracker.shownLongEnough(at(101)));
    EXPECT_EQ(tracker.update(false, at(100), pending(LockReason::signalFar, 105), true, Seconds(0), at(102)), none);
}

TEST(MacCardTracker, NoCardWhileNoticesAreOff) {
    MacCardTracker tracker;
    tracker.start(true, at(100));
    for (const double now : {100.0, 101.0, 102.0}) {
        EXPECT_EQ(tracker.update(now == 100, at(100), pending(LockReason::signalFar, 105), false, Seconds(0), at(now)),
                  none);
        EXPECT_EQ(tracker.shownAt, none);
    }
    EXPECT_TRUE(tracker.active);
}

TEST(MacCardTracker, RunOfWarningsKeepsItsFirstStart) {
    MacCardTracker tracker;
    tracker.start(true, at(10));
    tracker.start(false, at(20));
    EXPECT_EQ(tracker.startedAt, at(10));
    EXPECT_FALSE(tracker.lastWarningSent);

    // The "may lock soon" card runs out 30 s after the first start, though the tracker stays on.
    tracker.start(true, at(25));
    EXPECT_EQ(tracker.update(false, at(25), pending(none, none), true, Seconds(0), at(39.9)),
              (MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}));
    EXPECT_EQ(tracker.update(false, at(25), pending(none, none), true, Seconds(0), at(40)), none);
    EXPECT_TRUE(tracker.active);
    EXPECT_EQ(tracker.shownAt, none);
}

TEST(MacCardTracker, SentWarningLastsItsStretchAndAnUnsentOneOnlyItsTick) {
    MacCardTracker sent;
    sent.start(true, at(100));
    EXPECT_TRUE(sent.update(false, at(100), pending(LockReason::signalFar, 105), true, Seconds(0), at(101)));
    EXPECT_EQ(sent.update(false, none, pending(LockReason::signalFar, 105), true, Seconds(0), at(102)),
              none);  // stretch over
    EXPECT_FALSE(sent.active);

    MacCardTracker unsent;
    unsent.start(false, at(100));
    EXPECT_TRUE(unsent.update(true, none, pending(LockReason::signalFar, 105), true, Seconds(0), at(100)));
    unsent.start(false, at(101));  // issued again while the phone cannot be reached
    EXPECT_TRUE(unsent.update(true, none, pending(LockReason::signalFar, 105), true, Seconds(0), at(101)));
    EXPECT_EQ(unsent.shownAt, at(100));
    EXPECT_EQ(unsent.update(false, none, pending(LockReason::signalFar, 105), true, Seconds(0), at(102)), none);
    EXPECT_FALSE(unsent.active);
}
