#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Velmorand/link/ScannerWorld.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacWrite.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;

namespace {

// The lock cards and take-backs, seen through the scanner that owns their duty.
class LockCardDutyTest : public ScannerWorldTest {};

TEST_F(LockCardDutyTest, ALockCardHeldWhileAwayGoesOutLateOrIsDropped) {
    auto phone = pairedPhone();
    std::vector<std::pair<std::uint16_t, double>> deliveries;
    scanner->onLockCardDelivery = [&](std::uint16_t id, double seconds) { deliveries.emplace_back(id, seconds); };
    phone->leaveRange();
    world.runFor(Seconds(1));
    scanner->sendLockCard(1, "Desk");
    scanner->sendLockCard(2, "Desk");  // replaces the first, which gets no report
    EXPECT_EQ(lines("lock card held").back().fields.back(),
              (std::pair<std::string, std::string>{"why", "noConnection"}));
    world.runFor(Seconds(240));
    phone->returnToRange();
    world.runFor(Seconds(2));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].first, 2);
    EXPECT_NEAR(deliveries[0].second, 241, 1);
    const auto& received = phone->received();
    EXPECT_NE(std::find(received.begin(), received.end(), MacWrite::locked(MacLockMessage{2, "Desk"})), received.end());

    phone->leaveRange();
    world.runFor(Seconds(1));
    scanner->sendLockCard(3, "Desk");
    world.runFor(Seconds(301));
    EXPECT_EQ(deliveries.back(), (std::pair<std::uint16_t, double>{3, -1}));
}

TEST_F(LockCardDutyTest, ATinyWriteLengthLeavesTheLockCardWithoutAName) {
    SimPhone::Script script;
    script.maxWriteLength = 2;
    auto phone = pairedPhone(script);
    scanner->sendLockCard(4, "Desk");
    world.runFor(Seconds(1));
    EXPECT_EQ(phone->received().back(), MacWrite::locked(MacLockMessage{4, ""}));
}

TEST_F(LockCardDutyTest, ATakeBackOwedToAnOldPhoneGoesOutOnceItsHelloAllowsIt) {
    SimPhone::Script script;
    script.presenceValue = {0x01, 5, 0};
    auto phone = pairedPhone(script);
    EXPECT_FALSE(scanner->sendHeadsUp({HeadsUpMessage::Kind::warning, 7}));
    EXPECT_EQ(scanner->writeChannelStatus(), HeadsUpIssue::tooOld);
    EXPECT_FALSE(scanner->sendHeadsUp({HeadsUpMessage::Kind::cancel, 7}));
    world.runFor(Seconds(2));
    EXPECT_TRUE(lines("take-back sent again").empty());

    phone->notify({0x01, 11, 0});
    world.runFor(Seconds(1.5));
    EXPECT_EQ(scanner->writeChannelStatus(), std::nullopt);
    EXPECT_EQ(lines("take-back sent again"),
              (std::vector<DiagnosticsLine>{{"take-back sent again", {{"warning", "7"}}}}));
    EXPECT_EQ(phone->received().back(), MacWrite::headsUp({HeadsUpMessage::Kind::cancel, 7}));
}

}  // namespace
