#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VelmorandCore/link/LinkWatches.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Action = WriteChannelWatch::Action;

struct Step {
    double at;
    Action action;
};

// Steps the watch at each time with the channel missing; `expected` names the times that give
// something, every other step must give nothing.
void expectLooks(WriteChannelWatch& watch, bool mayReconnect, std::vector<double> times,
                 const std::vector<Step>& expected) {
    for (const double time : times) {
        Action action = Action::nothing();
        for (const auto& step : expected) {
            if (step.at == time) action = step.action;
        }
        EXPECT_EQ(watch.step(true, mayReconnect, at(time)), action) << "at " << time;
    }
}

std::vector<double> everySecond(double from, double to, std::vector<double> extra = {}) {
    for (double time = from; time <= to; ++time) extra.push_back(time);
    std::sort(extra.begin(), extra.end());
    return extra;
}

}  // namespace

TEST(WriteChannelWatch, LooksAfterSixSecondsThenEveryTenAndReconnectsFromThirty) {
    WriteChannelWatch watch;
    EXPECT_EQ(watch.lastLook, neverBefore);
    expectLooks(watch, true, everySecond(100, 140, {105.9, 115.9}),
                {{106, Action::lookAgain(Seconds(6))},
                 {116, Action::lookAgain(Seconds(16))},
                 {126, Action::lookAgain(Seconds(26))},
                 {136, Action::reconnect()}});
    // Still missing after the reconnect: a new count from 137, and looks stay 10 s apart.
    EXPECT_EQ(watch.missingSince, at(137));
    expectLooks(watch, true, everySecond(141, 147), {{146, Action::lookAgain(Seconds(9))}});

    // Back in time and lost again: the count starts over.
    EXPECT_EQ(watch.step(false, true, at(148)), Action::nothing());
    EXPECT_EQ(watch.missingSince, std::nullopt);
    expectLooks(watch, true, everySecond(150, 157), {{156, Action::lookAgain(Seconds(6))}});
}

TEST(WriteChannelWatch, WithoutAPairedPhoneOnlyLooks) {
    WriteChannelWatch watch;
    expectLooks(watch, false, everySecond(100, 150),
                {{106, Action::lookAgain(Seconds(6))},
                 {116, Action::lookAgain(Seconds(16))},
                 {126, Action::lookAgain(Seconds(26))},
                 {136, Action::lookAgain(Seconds(36))},
                 {146, Action::lookAgain(Seconds(46))}});
}

TEST(SilentLinkWatch, ReconnectsAfterAMinuteAndAtMostEveryTwo) {
    SilentLinkWatch watch;
    EXPECT_EQ(watch.lastReconnect, neverBefore);
    EXPECT_FALSE(watch.step(true, at(0)));
    EXPECT_FALSE(watch.step(true, at(59.9)));
    EXPECT_TRUE(watch.step(true, at(60)));
    EXPECT_EQ(watch.silentSince, std::nullopt);

    EXPECT_FALSE(watch.step(true, at(61)));
    EXPECT_FALSE(watch.step(true, at(121)));
    EXPECT_FALSE(watch.step(true, at(179.9)));
    EXPECT_TRUE(watch.step(true, at(180)));

    // Any answer ends the silence.
    EXPECT_FALSE(watch.step(true, at(200)));
    EXPECT_FALSE(watch.step(false, at(201)));
    EXPECT_FALSE(watch.step(true, at(300)));
    EXPECT_FALSE(watch.step(true, at(359.9)));
    EXPECT_TRUE(watch.step(true, at(360)));
}

TEST(PairingRefusals, TwoQuickRefusalsAreRetriedAndMeanRefused) {
    PairingRefusals refusals;
    EXPECT_FALSE(refusals.note(true, Seconds(3)));  // too slow to be a refusal
    EXPECT_FALSE(refusals.note(false, Seconds(0.1)));
    EXPECT_FALSE(refusals.note(true, Seconds(kNaN)));
    EXPECT_EQ(refusals.count, 0);

    EXPECT_TRUE(refusals.note(true, Seconds(0.2)));
    EXPECT_FALSE(refusals.refused());
    EXPECT_TRUE(refusals.note(true, Seconds(2.9)));
    EXPECT_TRUE(refusals.refused());
    EXPECT_FALSE(refusals.note(true, Seconds(0.2)));
    EXPECT_TRUE(refusals.refused());

    refusals.reset();
    EXPECT_EQ(refusals, PairingRefusals());
}

TEST(UnreachableWatch, OutOfReachAfterTwoMinutesWhileWatching) {
    UnreachableWatch watch;
    EXPECT_FALSE(watch.step(false, false, at(0)));
    EXPECT_FALSE(watch.step(false, false, at(500)));
    EXPECT_EQ(watch.since, std::nullopt);

    EXPECT_FALSE(watch.step(false, true, at(1000)));
    EXPECT_FALSE(watch.step(false, true, at(1119.9)));
    EXPECT_TRUE(watch.step(false, true, at(1120)));
    EXPECT_TRUE(watch.step(false, true, at(2000)));

    EXPECT_FALSE(watch.step(true, true, at(2001)));
    EXPECT_EQ(watch.since, std::nullopt);
    EXPECT_FALSE(watch.step(false, true, at(2002)));
    EXPECT_FALSE(watch.step(false, false, at(2200)));
}
