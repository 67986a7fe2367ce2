#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Velmorand/link/ScannerWorld.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;

namespace {

// The link's health, seen through the scanner that owns it.
class LinkHealthTest : public ScannerWorldTest {};

TEST_F(LinkHealthTest, RefusalsByThePhonesSystemAreLoggedAtMostOnceAMinute) {
    SimPhone::Script script;
    script.presenceValue = {};  // no hello, so no hello frames among the writes
    script.writeError = attError(224);
    auto phone = pairedPhone(script);  // the attach heartbeat is the first refusal
    const std::string refused = "iPhone app did not answer: iOS replied for it";
    ASSERT_EQ(lines(refused).size(), 1u);
    for (int i = 0; i < 10; ++i) {
        scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));
        world.runFor(Seconds(1));
    }
    EXPECT_EQ(lines(refused).size(), 1u);
    world.runFor(Seconds(51));  // the heartbeat 60 s on is the eleventh
    ASSERT_EQ(lines(refused).size(), 2u);
    EXPECT_EQ(lines(refused)[1].fields.at(1), (std::pair<std::string, std::string>{"writes", "11"}));

    phone->script.writeError.reset();
    scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));
    world.runFor(Seconds(1));
    EXPECT_EQ(lines("iPhone app answering again"),
              (std::vector<DiagnosticsLine>{{"iPhone app answering again", {{"unlogged", "0"}}}}));
}

TEST_F(LinkHealthTest, AMissingWriteChannelIsLookedForThenReconnected) {
    SimPhone::Script script;
    script.hasWriteCharacteristic = false;
    pairedPhone(script);
    world.runFor(Seconds(40));
    std::vector<std::string> looks;
    for (const auto& line : lines("connected but no write channel: looking again"))
        looks.push_back(line.fields.at(1).second);
    EXPECT_EQ(looks, (std::vector<std::string>{"6s", "16s", "26s"}));
    EXPECT_EQ(lines("connected but no write channel for 30 s: reconnecting").size(), 1u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 2u);
}

TEST_F(LinkHealthTest, AnAppThatNeverAnswersIsUnresponsiveAndOutOfReachButNotReconnected) {
    SimPhone::Script script;
    script.writeError = attError(224);
    pairedPhone(script);
    std::vector<std::pair<double, MacLinkLiveness::State>> verdicts;
    auto watch = scanner->linkState().observe([&](MacLinkLiveness::State state) {
        verdicts.emplace_back(world.clock().uptime().time_since_epoch().count(), state);
    });
    world.runFor(Seconds(130));
    ASSERT_FALSE(verdicts.empty());
    EXPECT_EQ(verdicts.back().second, MacLinkLiveness::State::unresponsive);
    EXPECT_NEAR(verdicts.back().first, 20, 1.5);
    EXPECT_TRUE(scanner->cantReach().value());
    EXPECT_EQ(lines("iPhone out of reach for two minutes").size(), 1u);
    EXPECT_EQ(transcriptCount("probing the iPhone app"), 0u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 1u);
}

TEST_F(LinkHealthTest, ASilentLinkIsReconnectedAtMostOnceIn120Seconds) {
    SimPhone::Script script;
    script.answersWrites = false;
    pairedPhone(script);
    const std::string silent = "iPhone silent for a minute on a live connection: reconnecting";
    world.runFor(Seconds(79));
    EXPECT_TRUE(lines(silent).empty());
    world.runFor(Seconds(3));
    EXPECT_EQ(lines(silent).size(), 1u);
    world.runFor(Seconds(115));  // silent again, but the last reconnect is too recent
    EXPECT_EQ(lines(silent).size(), 1u);
    world.runFor(Seconds(10));
    EXPECT_EQ(lines(silent).size(), 2u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 3u);
}

TEST_F(LinkHealthTest, ALateAnswerTakesTheLinkThroughConfirmingWithoutALinkStateLine) {
    SimPhone::Script script;
    script.presenceValue = {};
    auto phone = pairedPhone(script);
    world.runFor(Seconds(30));
    phone->script.writeLatency = Seconds(16);
    scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));  // answered at 46.5 s
    phone->script.writeLatency = Seconds(0.05);
    world.runFor(Seconds(20));
    EXPECT_EQ(transcriptCount("link state confirmed -> confirming"), 1u);
    EXPECT_EQ(transcriptCount("link state confirming -> confirmed"), 2u);
    EXPECT_EQ(lines("link state"),
              (std::vector<DiagnosticsLine>{{"link state", {{"from", "down"}, {"to", "confirming"}}}}));
    EXPECT_EQ(lines("link was not confirmed for a while"),
              (std::vector<DiagnosticsLine>{{"link was not confirmed for a while", {{"seconds", "5"}}}}));
    EXPECT_EQ(lines("iPhone answered a write late"),
              (std::vector<DiagnosticsLine>{{"iPhone answered a write late", {{"seconds", "16"}}}}));
}

TEST_F(LinkHealthTest, AWriteThatFollowsAnAnswerIsStillWaitedFor) {
    auto phone = pairedPhone();
    world.runFor(Seconds(30));
    const auto thanks = FeedbackOutcome::of(FeedbackOutcome::Case::thanks);
    scanner->sendOutcome(1, thanks);  // answered
    phone->script.answersWrites = false;
    scanner->sendOutcome(2, thanks);  // goes out on that answer, and is never answered
    world.runFor(Seconds(12));
    EXPECT_EQ(scanner->linkState().value(), MacLinkLiveness::State::confirming);
}

}  // namespace
