#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/sim/SimNetworkInfo.hpp"
#include "Velmorand/link/CoordinatorWorld.hpp"
#include "Velmorand/link/TrustedNetworkController.hpp"

using namespace Velmorand;
using VelmorandCore::Phase;
using VelmorandCore::Seconds;
using VelmorandCore::TrustedNetwork;
using VelmorandCore::TrustedNetworks;

namespace {

const std::string routerIP = "192.168.1.1";
const std::string routerMAC = "a4:83:e7:01:02:3f";

class TrustedNetworkTest : public test::CoordinatorWorld {
protected:
    SimNetworkInfo network{world};
    std::unique_ptr<TrustedNetworkController> controller;
    std::optional<double> knownAt;  // when the router's identity last became known
    std::vector<std::pair<double, bool>> holds;
    VelmorandCore::Subscription watchCurrent, watchHold;

    void SetUp() override {
        CoordinatorWorld::SetUp();
        controller = std::make_unique<TrustedNetworkController>(TrustedNetworkController::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .network = network,
            .system = world.systemEvents(),
            .preferences = preferences,
            .lock = *coordinator,
            .diagnostics = logs,
        });
        watchCurrent = controller->current().observe([this](const auto& current) {
            if (current) knownAt = uptime();
        });
        watchHold = coordinator->isHeldByNetwork().observe([this](bool held) { holds.emplace_back(uptime(), held); });
    }

    void trust(const std::string& mac) {
        preferences.setTrustedNetworks(TrustedNetworks{{TrustedNetwork(mac, routerIP, world.clock().wall())}});
    }
};

// The hold rule runs at the 5 s poll, so the hold comes 20 to 25 s after the identity is known,
// whenever within a poll the lookup answers.
TEST_F(TrustedNetworkTest, ATrustedRouterHoldsTwentyToTwentyFiveSecondsAfterItIsKnownAndAWakeEndsItAtOnce) {
    network.setRouter(routerIP, "A4:83:E7:1:2:3F");
    network.setLookupTime(Seconds(1.3));
    trust(routerMAC);
    controller->start();
    world.runFor(Seconds(40));
    ASSERT_TRUE(knownAt);
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_GE(holds[0].first - *knownAt, 20);
    EXPECT_LE(holds[0].first - *knownAt, 25);
    EXPECT_EQ(phase(), Phase::paused);
    EXPECT_EQ(logs.lines.back(),
              (std::pair<std::string, Diagnostics::Fields>{"trusted network hold on", {{"router", routerIP}}}));
    EXPECT_EQ(logs.notes.back(), "# not locking on this network (router 192.168.1.1)");

    world.sleepFor(Seconds(600));
    world.runDue();
    EXPECT_FALSE(coordinator->isHeldByNetwork().value());
    EXPECT_EQ(controller->current().value(), std::nullopt);
    EXPECT_NE(phase(), Phase::paused);
    const double wokeAt = uptime();
    world.runFor(Seconds(40));
    ASSERT_EQ(holds.size(), 3u);
    EXPECT_DOUBLE_EQ(holds[1].first, wokeAt);
    EXPECT_GT(*knownAt, wokeAt);
    EXPECT_GE(holds[2].first - *knownAt, 20);
    EXPECT_LE(holds[2].first - *knownAt, 25);
}

TEST_F(TrustedNetworkTest, TrustingTheCurrentRouterHoldsOnlyAfterTwentySecondsAndForgettingItEndsTheHoldAtOnce) {
    network.setRouter(routerIP, routerMAC);
    controller->start();
    world.runFor(Seconds(1));
    ASSERT_TRUE(controller->current().value());
    const double trustedAt = uptime();
    controller->trustCurrent();
    EXPECT_TRUE(preferences.trustedNetworks().value().contains(controller->current().value()));
    EXPECT_EQ(logs.lines.back(),
              (std::pair<std::string, Diagnostics::Fields>{"network trusted", {{"router", routerIP}}}));
    world.runFor(Seconds(19));
    EXPECT_TRUE(holds.empty());
    world.runFor(Seconds(6));
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_GE(holds[0].first - trustedAt, 20);

    controller->forget(TrustedNetwork(routerMAC, routerIP, world.clock().wall()));
    EXPECT_FALSE(coordinator->isHeldByNetwork().value());
    EXPECT_TRUE(preferences.trustedNetworks().value().networks.empty());
    EXPECT_EQ(diagnosticsEvents(), (std::vector<std::string>{"network trusted", "trusted network hold on",
                                                             "network forgotten", "trusted network hold off"}));
}

TEST_F(TrustedNetworkTest, ForgettingAMacThatDoesNotNormaliseChangesNothingButIsLogged) {
    trust("not a mac");
    const auto before = preferences.trustedNetworks().value();
    controller->forget(TrustedNetwork("not a mac", "10.0.0.1", world.clock().wall()));
    EXPECT_EQ(preferences.trustedNetworks().value(), before);
    EXPECT_EQ(
        logs.lines,
        (std::vector<std::pair<std::string, Diagnostics::Fields>>{{"network forgotten", {{"router", "10.0.0.1"}}}}));
}

TEST_F(TrustedNetworkTest, WithoutARouterNothingIsLookedUpAndNothingCanBeTrusted) {
    controller->start();
    world.runFor(Seconds(60));
    EXPECT_EQ(network.lookups(), 0);
    EXPECT_EQ(controller->current().value(), std::nullopt);
    controller->trustCurrent();
    EXPECT_TRUE(preferences.trustedNetworks().value().networks.empty());
    EXPECT_TRUE(logs.lines.empty());
}

// One lookup at a time: a change while one runs voids its answer, and the poll after it starts
// the next.
TEST_F(TrustedNetworkTest, AChangeDuringALookupWaitsForItAndThePollStartsOver) {
    network.setRouter(routerIP, routerMAC);
    network.setLookupTime(Seconds(3));
    controller->start();
    world.runFor(Seconds(0.2));
    network.changeNetwork();  // heard 0.5 s later, during the lookup
    world.runFor(Seconds(3.3));
    EXPECT_EQ(network.lookups(), 1);
    EXPECT_EQ(controller->current().value(), std::nullopt);  // its answer was dropped
    world.runFor(Seconds(1.5));                              // the poll at 5 s
    EXPECT_EQ(network.lookups(), 2);
    world.runFor(Seconds(3));
    ASSERT_TRUE(controller->current().value());
    EXPECT_EQ(controller->current().value()->routerMAC(), routerMAC);
}

// Trust follows the MAC address: another router at the same address is noticed at the next
// re-read, or at once after a change notice.
TEST_F(TrustedNetworkTest, ANewRouterAtTheSameAddressIsNoticedAtTheNextReadOrAfterAChange) {
    network.setRouter(routerIP, routerMAC);
    controller->start();
    world.runFor(Seconds(1));
    const auto mac = [&] { return controller->current().value().value().routerMAC(); };
    ASSERT_EQ(mac(), routerMAC);

    network.setRouter(routerIP, "00:11:22:33:44:55");
    world.runFor(Seconds(25));
    EXPECT_EQ(mac(), routerMAC);  // the poll only runs the rule
    world.runFor(Seconds(5));
    EXPECT_EQ(mac(), "00:11:22:33:44:55");

    network.setRouter(routerIP, "00:11:22:33:44:66");
    network.changeNetwork();
    world.runFor(Seconds(0.6));
    EXPECT_EQ(mac(), "00:11:22:33:44:66");

    network.setRouter(routerIP, std::nullopt);  // unresolved: no identity, so the next poll reads again
    network.changeNetwork();
    world.runFor(Seconds(0.6));
    EXPECT_EQ(controller->current().value(), std::nullopt);
    const int lookups = network.lookups();
    world.runFor(Seconds(5));
    EXPECT_EQ(network.lookups(), lookups + 1);
}

TEST_F(TrustedNetworkTest, AReleasedControllerStopsPolling) {
    network.setRouter(routerIP, routerMAC);
    network.setLookupTime(Seconds(1));
    controller->start();
    controller->start();  // once only
    world.runFor(Seconds(0.5));
    controller.reset();  // with its lookup under way
    world.runFor(Seconds(60));
    EXPECT_EQ(network.lookups(), 1);
}

}  // namespace
