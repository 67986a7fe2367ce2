#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimNetworkInfo.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using VelmorandCore::Seconds;
using VelmorandCore::test::at;

TEST(SimNetworkInfo, ChangesWithinHalfASecondOfTheFirstAreOneNotice) {
    SimWorld world;
    SimNetworkInfo network{world};
    std::vector<VelmorandCore::Uptime> notices;
    const auto subscription = network.subscribe([&] { notices.push_back(world.clock().uptime()); });
    network.changeNetwork();
    world.runFor(Seconds(0.4));
    network.changeNetwork();  // folds into the first: a flapping link cannot hold the notice back
    world.runFor(Seconds(0.2));
    network.changeNetwork();  // after the notice: one of its own
    world.runFor(Seconds(2));
    EXPECT_EQ(notices, (std::vector{at(0.5), at(1.1)}));
}

TEST(SimNetworkInfo, ALookupAnswersWithTheTableAsItWasWhenAsked) {
    SimWorld world;
    SimNetworkInfo network{world};
    network.setRouter("192.168.1.1", "A4:83:E7:1:2:3F");
    network.setLookupTime(Seconds(2));
    std::optional<std::optional<std::string>> answer;
    network.routerMAC("192.168.1.1", [&](std::optional<std::string> mac) { answer = mac; });
    network.setRouter("192.168.1.1", "10:20:30:40:50:60");
    world.runFor(Seconds(1.9));
    EXPECT_FALSE(answer);
    world.runFor(Seconds(0.1));
    EXPECT_EQ(answer, std::optional<std::string>("a4:83:e7:01:02:3f"));
    EXPECT_EQ(network.lookups(), 1);

    network.routerMAC("192.168.1.1; rm", [](std::optional<std::string>) {});
    network.setRouter(std::nullopt);
    network.setComputerName("Kim’s\nLaptop");
    EXPECT_EQ(network.lookups(), 1);
    EXPECT_EQ(world.transcriptText(),
              "0.000 (up 0.000) network: router 192.168.1.1 at a4:83:e7:01:02:3f\n"
              "0.000 (up 0.000) network: read the MAC of 192.168.1.1: a4:83:e7:01:02:3f\n"
              "0.000 (up 0.000) network: router 192.168.1.1 at 10:20:30:40:50:60\n"
              "2.000 (up 2.000) network: router none at none\n"
              "2.000 (up 2.000) network: computer name Kim’s Laptop\n");
}
