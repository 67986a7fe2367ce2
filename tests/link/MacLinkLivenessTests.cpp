#include <gtest/gtest.h>

#include "VelmorandCore/link/MacLinkLiveness.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using State = MacLinkLiveness::State;

Date T(double seconds) { return t0 + Seconds(seconds); }

MacLinkLiveness upAt(double seconds) {
    MacLinkLiveness liveness;
    liveness.linkUp(T(seconds));
    return liveness;
}

}  // namespace

TEST(MacLinkLiveness, WithoutAnAnswerConfirmingThenUnresponsive) {
    auto liveness = upAt(0);
    EXPECT_EQ(liveness.state(T(19.9)), State::confirming);
    EXPECT_EQ(liveness.state(T(20)), State::unresponsive);

    // Probes: at once, then every 10 s while confirming and every 15 s while unresponsive.
    EXPECT_TRUE(liveness.check(T(0)));
    liveness.noteWrite(T(1));
    EXPECT_FALSE(liveness.check(T(10.9)));
    EXPECT_TRUE(liveness.check(T(11)));
    EXPECT_EQ(liveness.unansweredFor(T(11)), Seconds(10));
    liveness.noteWrite(T(21));
    EXPECT_EQ(liveness.oldestUnanswered, T(1));
    EXPECT_FALSE(liveness.check(T(35.9)));
    EXPECT_TRUE(liveness.check(T(36)));

    liveness.reset();
    EXPECT_EQ(liveness.state(T(40)), State::down);
    EXPECT_FALSE(liveness.check(T(40)));
}

TEST(MacLinkLiveness, AnAnswerConfirmsUntilAWriteGoesUnanswered) {
    auto liveness = upAt(0);
    liveness.noteAnswer(T(0));
    EXPECT_EQ(liveness.state(T(74.9)), State::confirmed);
    EXPECT_EQ(liveness.state(T(75)), State::confirming);
    EXPECT_EQ(liveness.state(T(95)), State::unresponsive);
    EXPECT_FALSE(liveness.check(T(50)));

    liveness.noteWrite(T(30));
    EXPECT_EQ(liveness.state(T(39.9)), State::confirmed);
    EXPECT_EQ(liveness.state(T(40)), State::confirming);
    EXPECT_EQ(liveness.state(T(59.9)), State::confirming);
    EXPECT_EQ(liveness.state(T(60)), State::unresponsive);

    liveness.noteAnswer(T(61));
    EXPECT_EQ(liveness.state(T(61)), State::confirmed);
    EXPECT_EQ(liveness.unansweredFor(T(61)), std::nullopt);
}

TEST(MacLinkLiveness, ARefusalStandsUntilTheNextAnswer) {
    auto liveness = upAt(0);
    liveness.noteAnswer(T(5));
    liveness.noteWrite(T(9));
    liveness.noteRefusal(T(10));
    EXPECT_TRUE(liveness.isRefused());
    EXPECT_EQ(liveness.oldestUnanswered, std::nullopt);
    EXPECT_EQ(liveness.state(T(10)), State::confirming);
    EXPECT_EQ(liveness.state(T(30)), State::unresponsive);
    EXPECT_FALSE(liveness.check(T(30)));

    // It outlives a new link period: the link starts out judged from the refusal.
    liveness.linkUp(T(40));
    EXPECT_EQ(liveness.state(T(40)), State::unresponsive);
    EXPECT_FALSE(liveness.check(T(40)));

    liveness.noteAnswer(T(41));
    EXPECT_FALSE(liveness.isRefused());
    EXPECT_EQ(liveness.state(T(41)), State::confirmed);

    // Without an earlier answer the refusal counts from when it came.
    liveness = upAt(0);
    liveness.noteRefusal(T(15));
    EXPECT_EQ(liveness.state(T(19.9)), State::confirming);
    EXPECT_EQ(liveness.state(T(20)), State::unresponsive);
}

TEST(MacLinkLiveness, NotesWhileDownChangeNothing) {
    MacLinkLiveness liveness;
    liveness.noteWrite(T(1));
    liveness.noteAnswer(T(2));
    liveness.noteRefusal(T(3));
    EXPECT_EQ(liveness, MacLinkLiveness());
    EXPECT_EQ(liveness.state(T(4)), State::down);
}

TEST(MacLinkLiveness, ErrorCodesOfTheStackAnsweringForTheApp) {
    for (const int code : {0, 5, 223, 256, 1000}) EXPECT_TRUE(MacLinkLiveness::isAppAnswer(code)) << code;
    for (const int code : {224, 240, 255}) EXPECT_FALSE(MacLinkLiveness::isAppAnswer(code)) << code;
}
