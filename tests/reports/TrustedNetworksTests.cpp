#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/reports/NetworkTrustTracker.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

NetworkIdentity identity(std::string_view mac, std::string ip = "192.168.1.1") {
    return *NetworkIdentity::make(mac, std::move(ip));
}

}  // namespace

TEST(NetworkIdentity, NormalisesSixGroupsOfOneOrTwoHexDigits) {
    struct Case {
        std::string_view text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"A4:83:E7:1:2:3F", "a4:83:e7:01:02:3f"},
        {"a4:83:e7:01:02:3f", "a4:83:e7:01:02:3f"},
        {"0:0:0:0:0:1", "00:00:00:00:00:01"},
        {"a4:83:e7:01:02", std::nullopt},        // five groups
        {"a4:83:e7:01:02:3f:00", std::nullopt},  // seven
        {"a4:83::01:02:3f", std::nullopt},       // an empty group
        {"a4:83:e7:01:02:3f:", std::nullopt},
        {"a4-83-e7-01-02-3f", std::nullopt},
        {"a4:83:e7:01:02:3g", std::nullopt},
        {"a4:83:e7:001:02:3f", std::nullopt},
        {"a4:83:e7:01:02: 3", std::nullopt},
        {"\uFF214:83:e7:01:02:3f", std::nullopt},  // a full-width A is no hex digit
        {"0:0:0:0:0:0", std::nullopt},             // nobody's address
        {"FF:FF:FF:FF:FF:FF", std::nullopt},       // broadcast
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkIdentity::normalizedMAC(c.text), c.expected) << c.text;

    const auto router = NetworkIdentity::make("A4:83:E7:1:2:3F", " 10.0.0.1 ");
    ASSERT_TRUE(router);
    EXPECT_EQ(router->routerMAC(), "a4:83:e7:01:02:3f");
    EXPECT_EQ(router->routerIP(), " 10.0.0.1 ");  // shown as the system gave it
    EXPECT_FALSE(NetworkIdentity::make("a4-83-e7-01-02-3f", "10.0.0.1"));
}

TEST(NetworkIdentity, EqualAndHashedByBothAddresses) {
    const std::unordered_set<NetworkIdentity> seen{identity("a4:83:e7:01:02:3f"), identity("A4:83:E7:1:2:3F"),
                                                   identity("a4:83:e7:01:02:3f", "10.0.0.1")};
    EXPECT_EQ(seen.size(), 2U);
    EXPECT_NE(identity("a4:83:e7:01:02:3f"), identity("a4:83:e7:01:02:3e"));
}

TEST(NetworkIdentity, ReadsTheRoutersAddressFromArpOutput) {
    struct Case {
        std::string_view output;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"? (192.168.1.1) at a4:83:e7:1:2:3f on en0 ifscope [ethernet]\n", "a4:83:e7:01:02:3f"},
        {"? (192.168.1.1) at (incomplete) on en0 ifscope [ethernet]\n"
         "? (192.168.1.1) at A4:83:E7:01:02:3F on en0 ifscope [ethernet]\n",
         "a4:83:e7:01:02:3f"},
        {"? (192.168.1.10) at a4:83:e7:1:2:3f on en0 ifscope [ethernet]", std::nullopt},
        {"192.168.1.1 (192.168.1.1) -- no entry", std::nullopt},
        {"? (192.168.1.1) AT a4:83:e7:1:2:3f on en0", std::nullopt},  // the search is case-sensitive
        {"? (192.168.1.1) at    a4:83:e7:1:2:3f", "a4:83:e7:01:02:3f"},
        // Every line break splits, and the neighbour on the next line is not the router.
        {"? (192.168.1.1) at\u2028a4:83:e7:1:2:3f", std::nullopt},
        {"? (192.168.1.1) at (incomplete)\r\n\r\n\v? (192.168.1.1) at 1:2:3:4:5:6 on en0", "01:02:03:04:05:06"},
        {"? (192.168.1.1) at (incomplete)\u0085? (192.168.1.1) at 1:2:3:4:5:6", "01:02:03:04:05:06"},
        // A lone 0x85 byte is no break, so the damaged line ends in a word that does not normalise.
        {"? (192.168.1.1) at 1:2:3:4:5:6\x85? (192.168.1.1) at (incomplete)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkIdentity::parseARP(c.output, "192.168.1.1"), c.expected) << c.output;
}

TEST(NetworkIdentity, ReadsTheRoutersAddressFromTheNeighbourTable) {
    const std::string_view header = "IP address       HW type     Flags       HW address            Mask     Device\n";
    struct Case {
        std::string rows;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"192.168.1.1      0x1         0x2         A4:83:E7:01:02:3F     *        wlan0\n", "a4:83:e7:01:02:3f"},
        {"192.168.1.10     0x1         0x2         a4:83:e7:01:02:3f     *        wlan0\n", std::nullopt},
        // Unresolved on one interface, resolved on another.
        {"192.168.1.1      0x1         0x0         00:00:00:00:00:00     *        eth0\n"
         "192.168.1.1\t0x1\t0x2\t1:2:3:4:5:6\t*\twlan0\n",
         "01:02:03:04:05:06"},
        {"192.168.1.1      0x1         0x0         00:00:00:00:00:00     *        eth0\n", std::nullopt},
        {"192.168.1.1      0x1         0x2\n", std::nullopt},  // cut short
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkIdentity::parseNeighbourTable(std::string(header) + c.rows, "192.168.1.1"), c.expected)
            << c.rows;
    }
    // The first line is the header, whatever it holds.
    EXPECT_EQ(NetworkIdentity::parseNeighbourTable("192.168.1.1 0x1 0x2 a4:83:e7:01:02:3f * eth0\n", "192.168.1.1"),
              std::nullopt);
}

TEST(TrustedNetworks, KeepsOneEntryPerMacAddressInTheOrderAdded) {
    TrustedNetworks trusted;
    EXPECT_FALSE(trusted.contains(std::nullopt));
    EXPECT_FALSE(trusted.contains(identity("a4:83:e7:01:02:3f")));

    trusted.add(identity("a4:83:e7:01:02:3f", "192.168.1.1"), t0);
    trusted.add(identity("10:20:30:40:50:60", "10.0.0.1"), t0 + oneDay);
    trusted.add(identity("A4:83:E7:1:2:3F", "192.168.7.7"), t0 + oneWeek);  // known router, other IP: unchanged
    EXPECT_EQ(
        trusted,
        (TrustedNetworks{{{"a4:83:e7:01:02:3f", "192.168.1.1", t0}, {"10:20:30:40:50:60", "10.0.0.1", t0 + oneDay}}}));
    EXPECT_TRUE(trusted.contains(identity("a4:83:e7:01:02:3f", "172.16.0.1")));  // the IP plays no part

    trusted.remove(identity("a4:83:e7:01:02:3f", "172.16.0.1"));
    EXPECT_EQ(trusted, (TrustedNetworks{{{"10:20:30:40:50:60", "10.0.0.1", t0 + oneDay}}}));

    // A list read from storage may hold the same router twice; removing drops both.
    TrustedNetworks stored{
        {{"01:02:03:04:05:06", "a", t0}, {"10:20:30:40:50:60", "b", t0}, {"01:02:03:04:05:06", "c", t0}}};
    stored.remove(identity("01:02:03:04:05:06"));
    EXPECT_EQ(stored, (TrustedNetworks{{{"10:20:30:40:50:60", "b", t0}}}));
}

TEST(TrustedNetworks, StoresAddedAtAsSecondsSince2001AndDecodesStrictly) {
    TrustedNetworks trusted;
    trusted.add(identity("a4:83:e7:01:02:3f"), Date::fromUnix(1'700'000'000));
    EXPECT_EQ(*json::parse(*encodeJson(trusted)),
              Json::parse(
                  R"({"networks":[{"routerMAC":"a4:83:e7:01:02:3f","routerIP":"192.168.1.1","addedAt":721692800}]})"));

    // Read as stored: no normalising, fractions kept, unknown keys ignored.
    EXPECT_EQ(decodeJson<TrustedNetworks>(
                  R"({"networks":[{"routerMAC":"A4-83","routerIP":"x","addedAt":0.5,"name":"home"}],"v":2})"),
              (TrustedNetworks{{{"A4-83", "x", Date{0.5}}}}));
    EXPECT_EQ(decodeJson<TrustedNetworks>(R"({"networks":[]})"), TrustedNetworks{});

    const char* unreadable[] = {
        R"({"networks":[{"routerMAC":"01:02:03:04:05:06","routerIP":"a","addedAt":1},
                        {"routerMAC":"01:02:03:04:05:07","routerIP":"b"}]})",  // one entry lacks addedAt
        R"({"networks":[{"routerMAC":"01:02:03:04:05:06","addedAt":1}]})",
        R"({"networks":[{"routerMAC":7,"routerIP":"a","addedAt":1}]})",
        R"({"networks":[{"routerMAC":"01:02:03:04:05:06","routerIP":"a","addedAt":"2024"}]})",
        R"({"networks":{}})",
        R"({})",
        R"([])",
    };
    for (const char* text : unreadable) EXPECT_EQ(decodeJson<TrustedNetworks>(text), std::nullopt) << text;

    EXPECT_EQ(decodeJson<NetworkIdentity>(R"({"routerMAC":"Not A MAC","routerIP":"1"})")->routerMAC(), "Not A MAC");
    EXPECT_EQ(decodeJson<NetworkIdentity>(*encodeJson(identity("1:2:3:4:5:6"))), identity("1:2:3:4:5:6"));
    EXPECT_EQ(decodeJson<NetworkIdentity>(R"({"routerMAC":"01:02:03:04:05:06"})"), std::nullopt);
}

TEST(NetworkTrustTracker, HoldsAfterTwentySecondsOnATrustedRouter) {
    TrustedNetworks trusted;
    trusted.add(identity("a4:83:e7:01:02:3f"), t0);
    const auto home = identity("a4:83:e7:01:02:3f", "10.9.9.9");
    const auto cafe = identity("10:20:30:40:50:60");

    NetworkTrustTracker tracker;
    struct Step {
        std::optional<NetworkIdentity> router;
        double time;
        bool holding;
    };
    // Off the trusted router at 121 and 501: back to idle, so the next stretch counts afresh.
    const Step steps[] = {
        {home, 100, false}, {home, 110, false}, {home, 119.9, false}, {home, 120, true},          {cafe, 121, false},
        {home, 125, false}, {home, 145, true},  {home, 500, true},    {std::nullopt, 501, false}, {home, 502, false},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(tracker.update(step.router, trusted, at(step.time)), step.holding) << step.time;
        EXPECT_EQ(tracker.isHolding, step.holding) << step.time;
    }
    EXPECT_EQ(tracker.trustedSince, at(502));

    // Removing the router from the list ends the hold at the next update.
    tracker.update(home, trusted, at(530));
    trusted.remove(home);
    EXPECT_FALSE(tracker.update(home, trusted, at(531)));
    EXPECT_EQ(tracker, NetworkTrustTracker{});
}
