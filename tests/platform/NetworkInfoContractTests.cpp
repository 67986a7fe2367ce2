/*
 * Contract tests for NetworkInfo that run on a simulated world and on the Linux backend, each
 * world built by the test parameter's factory. Through a world a test sets the router and its MAC,
 * announces changes, sets names and runs its loop. The tests check router and MAC lookups and the
 * refusal of text that is no dotted IPv4 address. They also check that a burst of change notices
 * merges into one, and how the computer name falls back to the host name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/MissingFake.hpp"
#include "platform/NetworkWorld.hpp"
#include "platform/PortWorld.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

namespace {

class NetworkInfoContract : public ::testing::TestWithParam<NetworkWorldFactory> {
protected:
    // The answer of one MAC lookup, which never comes inside the call.
    std::optional<std::string> routerMAC(std::string_view ip) {
        std::optional<std::optional<std::string>> answer;
        info.routerMAC(ip, [&](std::optional<std::string> mac) { answer = std::move(mac); });
        // The lookup is asynchronous; this check catches an answer given inside the call itself.
        EXPECT_FALSE(answer.has_value()) << ip;
        EXPECT_TRUE(world->runUntil([&] { return answer.has_value(); })) << ip;
        return answer.value_or("no answer");
    }

    // Each test gets a new world from the parameter; info is declared after it, so it binds to an
    // already built world.
    std::unique_ptr<NetworkWorld> world = GetParam()();
    NetworkInfo& info = world->info();
};

TEST_P(NetworkInfoContract, TheRouterAndTheMacItsNeighbourEntryHolds) {
    EXPECT_EQ(info.routerIPv4(), std::nullopt);
    EXPECT_EQ(routerMAC("192.168.1.1"), std::nullopt);

    world->setRouter("192.168.1.1", "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(info.routerIPv4(), "192.168.1.1");
    // Given in upper case, the MAC comes back in lower case.
    EXPECT_EQ(routerMAC("192.168.1.1"), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(routerMAC("192.168.1.10"), std::nullopt);

    world->setRouter("192.168.1.1", std::nullopt);  // unresolved
    EXPECT_EQ(info.routerIPv4(), "192.168.1.1");
    EXPECT_EQ(routerMAC("192.168.1.1"), std::nullopt);

    world->setRouter(std::nullopt, std::nullopt);
    EXPECT_EQ(info.routerIPv4(), std::nullopt);
}

TEST_P(NetworkInfoContract, TextThatIsNoDottedIPv4AddressGetsNone) {
    world->setRouter("192.168.1.1", "00:1a:2b:3c:4d:5e");
    using namespace std::string_literals;
    for (const auto& ip : {"-1.2.3.4"s, "192.168.1.1; rm"s, "192.168.1.1 "s, " 192.168.1.1"s, "192.168.1"s,
                           "192.168.1.256"s, "::1"s, ""s, "192.168.1.1\0 rm"s}) {
        EXPECT_EQ(routerMAC(ip), std::nullopt) << ip;
    }
}

TEST_P(NetworkInfoContract, ABurstOfChangesIsOneNoticeOnALaterTurn) {
    int notices = 0;
    auto subscription = info.subscribe([&] { ++notices; });
    world->announceChange();
    // No notice is given inside announceChange.
    EXPECT_EQ(notices, 0);
    // Each taken in on a turn of its own, well within the half second.
    for (int i = 0; i < 3; ++i) {
        // Each change is taken in on its own turn before the next one is announced, so the merging
        // has to span turns.
        world->runUntilChangesTaken();
        world->announceChange();
    }
    ASSERT_TRUE(world->runUntil([&] { return notices > 0; }));
    // Running well past the merge window shows that no second notice follows the burst.
    world->runFor(Seconds(0.8));
    EXPECT_EQ(notices, 1);

    world->announceChange();  // a later change is a notice of its own
    ASSERT_TRUE(world->runUntil([&] { return notices > 1; }));
    EXPECT_EQ(notices, 2);

    // After the cancel, no further notice reaches the callback.
    subscription.cancel();
    world->announceChange();
    world->runFor(Seconds(0.8));
    EXPECT_EQ(notices, 2);
}

TEST_P(NetworkInfoContract, TheComputerNameIsTheGivenNameElseTheHostName) {
    // A world that cannot set names skips with its reason.
    if (const auto why = world->setNames("Kim’s Laptop", "kims-laptop")) SKIP_WITHOUT_FAKE() << *why;
    EXPECT_TRUE(world->runUntil([&] { return info.computerName() == "Kim’s Laptop"; }))
        << info.computerName().value_or("none");
    EXPECT_EQ(info.localHostName(), "kims-laptop");

    // An empty given name leaves the host name as the computer name.
    world->setNames("", "kims-laptop");
    EXPECT_TRUE(world->runUntil([&] { return info.computerName() == "kims-laptop"; }))
        << info.computerName().value_or("none");
    EXPECT_EQ(info.localHostName(), "kims-laptop");
}

INSTANTIATE_FOR_SIM_AND_LINUX(NetworkInfoContract, makeSimNetworkWorld, makeLinuxNetworkWorld);

}  // namespace
