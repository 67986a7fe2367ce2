/*
 * Checks the Linux readers of the kernel's routing and neighbour tables, from rtnetlink dumps
 * built byte by byte with the netlink fakes and from the text of /proc/net/route and
 * /proc/net/arp. Route tests pass a dump through defaultRoutesFromDump and then preferredRoute, so
 * they cover both which routes count as default and which of them wins. The garbled-dump cases
 * expect the whole dump refused rather than read in part, and endsNetlinkDump is checked for when
 * a reader may stop waiting for datagrams. Neighbour tests parse a dump with neighboursFromDump
 * and ask resolvedMAC for the gateway's address on an interface. The proc tests join a header with
 * one row, checking how hex fields, flags and device names are read.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Platform/linux/NetworkTables.hpp"
#include "platform/FakeKernelNetwork.hpp"

using namespace Velmorand;
using Velmorand::test::procNetFixture;
namespace nl = Velmorand::test::netlink;

namespace {

// Folds the two steps into one value, "refused" when the dump itself is rejected, none when it
// parses but holds no usable default route, else the chosen gateway, so one expectation tells all
// three outcomes apart.
std::optional<std::string> routerOf(const std::vector<NetlinkDatagram>& dump) {
    const auto routes = defaultRoutesFromDump(dump);
    if (!routes) return "refused";
    const auto route = preferredRoute(*routes);
    if (!route) return std::nullopt;
    return route->gateway;
}

// One datagram of the routes, ended as the kernel ends a dump.
std::vector<NetlinkDatagram> routeDump(const std::vector<nl::Route>& routes) {
    nl::Bytes bytes;
    for (const auto& route : routes) {
        const auto message = nl::route(route);
        bytes.insert(bytes.end(), message.begin(), message.end());
    }
    // The end of the dump travels in a datagram of its own after the routes, so every case also
    // crosses a datagram boundary before the end is reached.
    return {bytes, nl::done()};
}

}  // namespace

TEST(RtnetlinkRoutes, TheMainTablesDefaultRouteWithTheLowestMetricFirstOfEquals) {
    struct Case {
        const char* name;
        std::vector<nl::Route> routes;
        std::optional<std::string> router;
    };
    // In "no metric counts as 0" the second route has no metric, read as 0, which is below 10, so
    // it wins. In "other tables" only the last route is in the main table: the first is local, and
    // the other two name tables 1000 and 100 in their attribute whatever their headers say.
    const Case cases[] = {
        {"lowest metric",
         {{.gateway = "192.168.0.1", .metric = 100}, {.gateway = "192.168.1.1", .metric = 50}},
         "192.168.1.1"},
        {"first of equals",
         {{.gateway = "192.168.0.1", .metric = 100}, {.gateway = "192.168.1.1", .metric = 100}},
         "192.168.0.1"},
        {"no metric counts as 0",
         {{.gateway = "192.168.0.1", .metric = 10}, {.gateway = "192.168.1.1"}},
         "192.168.1.1"},
        {"other tables",
         {{.gateway = "10.0.0.1", .table = RT_TABLE_LOCAL, .tableAttribute = RT_TABLE_LOCAL},
          {.gateway = "10.0.0.2", .table = RT_TABLE_COMPAT, .tableAttribute = 1000},
          {.gateway = "10.0.0.3", .tableAttribute = 100},  // the attribute holds the table, not the header
          {.gateway = "192.168.1.1", .metric = 600}},
         "192.168.1.1"},
        {"the header's table when no attribute names one",
         {{.gateway = "10.0.0.1", .table = 100, .tableAttribute = std::nullopt},
          {.gateway = "192.168.1.1", .metric = 600, .tableAttribute = std::nullopt}},
         "192.168.1.1"},
        {"not default, not through a gateway, not usable",
         {{.gateway = "10.0.0.1", .destinationLength = 24},
          {.gateway = std::nullopt},
          {.gateway = "0.0.0.0"},
          {.gateway = "10.0.0.2", .type = RTN_UNREACHABLE},
          {.gateway = "10.0.0.3", .flags = RTNH_F_DEAD}},
         std::nullopt},
        {"none", {}, std::nullopt},
    };
    // Each case runs through both parsing and choosing; its name is printed with a failed
    // comparison.
    for (const auto& c : cases) EXPECT_EQ(routerOf(routeDump(c.routes)), c.router) << c.name;

    // Apart from choosing a gateway, the parsed route keeps the metric and interface index it was
    // given.
    const auto routes =
        defaultRoutesFromDump(routeDump({{.gateway = "192.168.1.1", .metric = 50, .interfaceIndex = 3}}));
    ASSERT_TRUE(routes);
    EXPECT_EQ(*routes, (std::vector<DefaultRoute>{{.gateway = "192.168.1.1", .metric = 50, .interfaceIndex = 3}}));
}

TEST(RtnetlinkRoutes, ADumpSpreadOverDatagramsIsReadToItsEnd) {
    // Three datagrams: a lone route with no end, then a no-op, a route and the end joined in one,
    // then a route that arrives after the end.
    const std::vector<NetlinkDatagram> dump = {
        nl::route({.gateway = "192.168.0.1", .metric = 100}),
        nl::joined({nl::message(NLMSG_NOOP, {}), nl::route({.gateway = "192.168.1.1", .metric = 50}), nl::done()}),
        nl::route({.gateway = "10.0.0.1", .metric = 1}),  // after the end: not part of it
    };
    // Only a datagram carrying the end finishes the dump; the reader must go on after the first.
    EXPECT_FALSE(endsNetlinkDump(dump[0]));
    EXPECT_TRUE(endsNetlinkDump(dump[1]));
    EXPECT_EQ(routerOf(dump), "192.168.1.1");
}

TEST(RtnetlinkRoutes, AGarbledDumpIsRefusedAsAWhole) {
    const auto good = nl::route({.gateway = "192.168.1.1"});
    // Six bytes short, so the message's own length field claims more bytes than the datagram
    // holds.
    const nl::Bytes cut(good.begin(), good.end() - 6);
    auto longHeader = good;
    longHeader[0] = 0xFF;  // nlmsg_len (little-endian) beyond the datagram
    auto shortHeader = good;
    // A length of 8 is less than the 16 bytes of an nlmsghdr, so the message cannot even hold its
    // header.
    shortHeader[0] = 8;
    shortHeader[1] = 0;
    auto overrun = good;
    overrun[sizeof(nlmsghdr) + sizeof(rtmsg)] = 0xF0;  // the first attribute's length
    auto tinyAttribute = good;
    // A length of 2 is less than the 4-byte rtattr header that every attribute starts with.
    tinyAttribute[sizeof(nlmsghdr) + sizeof(rtmsg)] = 2;
    // Sixteen bytes is an IPv6 address, put into a route whose family is AF_INET.
    const nl::Bytes gatewayOfSixteen = nl::attribute(RTA_GATEWAY, nl::Bytes(16, 1));
    auto interrupted = good;
    interrupted[offsetof(nlmsghdr, nlmsg_flags)] |= NLM_F_DUMP_INTR;  // a change came during the dump
    // A netlink error message carrying -EINVAL, as the kernel replies when it refuses a request.
    nlmsgerr error{};
    error.error = -EINVAL;
    struct Case {
        const char* name;
        std::vector<NetlinkDatagram> dump;
    };
    const Case cases[] = {
        {"no end", {good}},
        {"nothing", {}},
        {"message cut short", {nl::joined({cut, nl::done()})}},
        {"length past the datagram", {longHeader, nl::done()}},
        {"length shorter than a header", {shortHeader, nl::done()}},
        {"part of a header", {nl::Bytes(10, 0), nl::done()}},
        {"attribute past its message", {overrun, nl::done()}},
        {"attribute shorter than its header", {tinyAttribute, nl::done()}},
        {"body shorter than a route", {nl::message(RTM_NEWROUTE, nl::Bytes(8, 0)), nl::done()}},
        {"gateway of sixteen bytes",
         {nl::message(RTM_NEWROUTE, nl::joined({nl::bytesOf(rtmsg{AF_INET}), gatewayOfSixteen})), nl::done()}},
        {"the kernel's error", {nl::message(NLMSG_ERROR, nl::bytesOf(error))}},
        {"interrupted", {nl::joined({interrupted, nl::done()})}},
    };
    // A single bad message, a missing end or an error refuses the whole dump rather than giving
    // the routes read so far.
    for (const auto& c : cases) EXPECT_EQ(defaultRoutesFromDump(c.dump), std::nullopt) << c.name;

    // The socket's reader stops at a datagram it cannot walk, rather than wait for more.
    EXPECT_FALSE(endsNetlinkDump(good));
    // A header that cannot be walked, or the kernel's error, counts as an end, while a well-formed
    // route without the end does not.
    for (const auto& garbled :
         {longHeader, shortHeader, nl::Bytes(10, 0), nl::message(NLMSG_ERROR, nl::bytesOf(error))}) {
        EXPECT_TRUE(endsNetlinkDump(garbled));
    }
}

TEST(RtnetlinkNeighbours, TheResolvedEntryOnTheRoutesInterface) {
    struct Case {
        const char* name;
        std::vector<nl::Neighbour> entries;
        std::optional<std::uint32_t> interfaceIndex;
        std::optional<std::string> mac;
    };
    const Case cases[] = {
        {"reachable", {{}}, 2, "00:1a:2b:3c:4d:5e"},
        {"stale still names it", {{.state = NUD_STALE}}, 2, "00:1a:2b:3c:4d:5e"},
        {"permanent", {{.state = NUD_PERMANENT}}, 2, "00:1a:2b:3c:4d:5e"},
        {"incomplete", {{.mac = std::nullopt, .state = NUD_INCOMPLETE}}, 2, std::nullopt},
        {"failed", {{.state = NUD_FAILED}}, 2, std::nullopt},
        {"all zero", {{.mac = "00:00:00:00:00:00"}}, 2, std::nullopt},
        {"broadcast", {{.mac = "ff:ff:ff:ff:ff:ff"}}, 2, std::nullopt},
        {"not six bytes", {{.mac = "00:1a:2b:3c:4d:5e:6f:70"}}, 2, std::nullopt},
        {"no address", {{.mac = std::nullopt}}, 2, std::nullopt},
        {"another address", {{.address = "192.168.1.10"}}, 2, std::nullopt},
        {"another interface", {{.interfaceIndex = 3}}, 2, std::nullopt},
        {"any interface without a route", {{.interfaceIndex = 3}}, std::nullopt, "00:1a:2b:3c:4d:5e"},
        {"the first usable",
         {{.mac = "a4:83:e7:01:02:03", .interfaceIndex = 3},
          {.mac = "00:00:00:00:00:00"},
          {.mac = "a4:83:e7:0a:0b:0c"},
          {.mac = "a4:83:e7:0d:0e:0f"}},
         2,
         "a4:83:e7:0a:0b:0c"},
    };
    for (const auto& c : cases) {
        nl::Bytes bytes;
        for (const auto& entry : c.entries) {
            const auto message = nl::neighbour(entry);
            bytes.insert(bytes.end(), message.begin(), message.end());
        }
        // All entries go in one datagram, followed by the end in its own, as routeDump does for
        // routes.
        const auto neighbours = neighboursFromDump(std::vector<NetlinkDatagram>{bytes, nl::done()});
        ASSERT_TRUE(neighbours) << c.name;
        EXPECT_EQ(resolvedMAC(*neighbours, "192.168.1.1", c.interfaceIndex), c.mac) << c.name;
    }

    // An 8-byte body is shorter than the 12-byte ndmsg; the second puts a sixteen-byte destination
    // in an IPv4 entry; the third leaves three bytes after the header, too few for an attribute
    // header.
    const auto ipv4Family = nl::bytesOf(ndmsg{AF_INET});
    for (const auto& garbled :
         {nl::message(RTM_NEWNEIGH, nl::Bytes(8, 0)),
          nl::message(RTM_NEWNEIGH, nl::joined({ipv4Family, nl::attribute(NDA_DST, nl::Bytes(16, 1))})),
          nl::message(RTM_NEWNEIGH, nl::joined({ipv4Family, nl::Bytes(3, 0)}))}) {
        EXPECT_EQ(neighboursFromDump(std::vector<NetlinkDatagram>{garbled, nl::done()}), std::nullopt);
    }
}

TEST(ProcNetRoute, TheDefaultRouteWithTheLowestMetric) {
    // 0100A8C0 and 0101A8C0: 192.168.0.1 and 192.168.1.1, the bytes printed as little-endian numbers.
    const auto routes = defaultRoutesFromProc(procNetFixture("route"));
    // Both default rows of the fixture come back in file order with their metrics and devices, and
    // the metric of 50 wins over 100.
    EXPECT_EQ(routes, (std::vector<DefaultRoute>{{.gateway = "192.168.0.1", .metric = 100, .interfaceName = "eth0"},
                                                 {.gateway = "192.168.1.1", .metric = 50, .interfaceName = "wlan0"}}));
    EXPECT_EQ(preferredRoute(routes)->gateway, "192.168.1.1");

    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* row;
        std::vector<DefaultRoute> routes;
    };
    const Case cases[] = {
        {"eth0\t00000000\t0100A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0", {}},   // no RTF_GATEWAY
        {"eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0", {}},   // not up
        {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000080\t0\t0\t0", {}},   // 0.0.0.0/1
        {"eth0\t0000000A\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0", {}},   // not to everywhere
        {"eth0\t00000000\t00000000\t0003\t0\t0\t0\t00000000\t0\t0\t0", {}},   // gateway 0.0.0.0
        {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t0", {}},                      // cut short
        {"eth0\t00000000\tC0A80001x\t0003\t0\t0\t0\t00000000\t0\t0\t0", {}},  // not hex
        {"eth0\t00000000\t0100A8C0\t0013\t0\t0\t-2\t00000000\t0\t0\t0",       // a metric past 2^31
         {{.gateway = "192.168.0.1", .metric = 4294967294u, .interfaceName = "eth0"}}},
    };
    // Each case is a whole file of the header and one row, ending in a newline as the kernel's
    // file does.
    for (const auto& c : cases) EXPECT_EQ(defaultRoutesFromProc(header + c.row + "\n"), c.routes) << c.row;
}

TEST(ProcNetArp, CompleteRowsOnTheRoutesDevice) {
    // The fixture resolves the wlan0 gateway but not the one on eth0.
    EXPECT_EQ(resolvedMACFromProc(procNetFixture("arp"), "192.168.1.1", "wlan0"), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(resolvedMACFromProc(procNetFixture("arp"), "192.168.0.1", "eth0"), std::nullopt);

    const std::string header = "IP address       HW type     Flags       HW address            Mask     Device\n";
    struct Case {
        const char* row;
        const char* device;
        std::optional<std::string> mac;
    };
    // Flags 0x2 mark a complete entry and 0x6 adds the permanent bit, which still counts; 0x0 is
    // incomplete. A flags field without "0x", a row cut before its device, an all-zero MAC or
    // another device gives none, while an empty device matches any. MACs come back in lower case.
    const Case cases[] = {
        {"192.168.1.1      0x1         0x2         00:1A:2B:3C:4D:5E     *        wlan0", "wlan0", "00:1a:2b:3c:4d:5e"},
        {"192.168.1.1      0x1         0x0         00:1A:2B:3C:4D:5E     *        wlan0", "wlan0", std::nullopt},
        {"192.168.1.1      0x1         0x2         00:00:00:00:00:00     *        wlan0", "wlan0", std::nullopt},
        {"192.168.1.1      0x1         0x6         00:1A:2B:3C:4D:5E     *        wlan0", "wlan0", "00:1a:2b:3c:4d:5e"},
        {"192.168.1.1      0x1         0x2         00:1A:2B:3C:4D:5E     *        eth0", "wlan0", std::nullopt},
        {"192.168.1.1      0x1         0x2         00:1A:2B:3C:4D:5E     *        eth0", "", "00:1a:2b:3c:4d:5e"},
        {"192.168.1.1      0x1         2           00:1A:2B:3C:4D:5E     *        wlan0", "wlan0", std::nullopt},
        {"192.168.1.1      0x1         0x2         00:1A:2B:3C:4D:5E", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolvedMACFromProc(header + c.row + "\n", "192.168.1.1", c.device), c.mac) << c.row;
    }
}
