/*
 * Tests NetlinkNetworkInfo against a scripted FakeKernelNetwork, whose route and neighbour dumps,
 * /proc/net tables, interfaces and host name each test sets, with a private D-Bus where hostnamed
 * is needed. The fixture hands ownership of the fake to the backend and keeps a reference to
 * change it afterwards. It also wraps the asynchronous MAC lookup so a test reads the answer as a
 * plain value. The tests cover falling back to /proc when rtnetlink gives no readable answer, and
 * checking an address before anything is read. They also cover picking the neighbour on the
 * preferred route's interface and following hostnamed's pretty name. A last test compares
 * rtnetlink and /proc on the live kernel.
 */
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>

#include <unistd.h>

#include <QDBusConnection>
#include <algorithm>
#include <memory>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/NetlinkNetworkInfo.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeKernelNetwork.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
namespace nl = Velmorand::test::netlink;

namespace {

// The backend on a scripted kernel; no hostnamed unless the test gives a bus that has one.
class NetlinkNetworkInfoTest : public ::testing::Test {
protected:
    NetlinkNetworkInfo& start(QDBusConnection bus = QDBusConnection(QString())) {
        // Owned is moved into the backend here, so start can build only one backend per test;
        // kernel still reaches the fake.
        info = std::make_unique<NetlinkNetworkInfo>(loop, log, std::move(bus), std::move(owned));
        return *info;
    }

    std::optional<std::string> routerMAC(std::string_view ip) {
        // The outer optional tells whether the callback ran at all; the inner one tells whether a
        // MAC was found.
        std::optional<std::optional<std::string>> answer;
        info->routerMAC(ip, [&](std::optional<std::string> mac) { answer = std::move(mac); });
        EXPECT_TRUE(runQtUntil([&] { return answer.has_value(); }));
        // "no answer" stands for a callback that never came, which keeps it apart from nullopt.
        return answer.value_or("no answer");
    }

    // rtnetlink's neighbour table.
    void neighbours(std::initializer_list<nl::Neighbour> list) {
        nl::Bytes bytes;
        // Each neighbour message is appended to the same first datagram.
        for (const auto& neighbour : list) bytes = nl::joined({bytes, nl::neighbour(neighbour)});
        // One datagram of entries, then a second holding only the end of the dump.
        kernel.neighbourDump = {{bytes, nl::done()}};
    }

    QtMainLoop loop;
    LogLines log;
    std::unique_ptr<FakeKernelNetwork> owned = std::make_unique<FakeKernelNetwork>();
    // Bound before owned is moved away, so tests keep scripting the fake after start.
    FakeKernelNetwork& kernel = *owned;
    std::unique_ptr<NetlinkNetworkInfo> info;
};

}  // namespace

TEST_F(NetlinkNetworkInfoTest, WithoutRtnetlinkTheProcTablesStandIn) {
    // No dumps are scripted, so every answer here has to come from these /proc fixtures.
    kernel.procNet = {{"route", procNetFixture("route")}, {"arp", procNetFixture("arp")}};
    start();
    // Default gateways 0100A8C0 (metric 100, eth0) and 0101A8C0 (metric 50, wlan0).
    EXPECT_EQ(info->routerIPv4(), "192.168.1.1");
    EXPECT_EQ(routerMAC("192.168.1.1"), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(routerMAC("192.168.0.1"), std::nullopt);  // flags 0x0, all zeros
    // Said once, however often the tables are read.
    EXPECT_EQ(log.count("/proc/net/route stands in"), 1) << testing::PrintToString(log.lines);
    EXPECT_EQ(log.count("/proc/net/arp stands in"), 1);

    // The router's row on another device than the route's is not the router's.
    kernel.procNet["arp"] =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.1.1      0x1         0x2         00:1A:2B:3C:4D:5E     *        eth0\n";
    // Same IP and MAC, but on another device than the route's, so the lookup finds nothing.
    EXPECT_EQ(routerMAC("192.168.1.1"), std::nullopt);
}

TEST_F(NetlinkNetworkInfoTest, AnAddressIsCheckedBeforeAnythingIsRead) {
    kernel.setRouter("192.168.1.1", "00:1a:2b:3c:4d:5e");
    kernel.procNet = {{"route", procNetFixture("route")}, {"arp", procNetFixture("arp")}};
    start();
    // None of these is a plain dotted address. Each must be turned down without reading the
    // kernel, which reads staying at zero shows.
    for (const char* ip : {"-1.2.3.4", "192.168.1.1; rm", "192.168.1.1 -n", "$(reboot)"}) {
        EXPECT_EQ(routerMAC(ip), std::nullopt) << ip;
    }
    EXPECT_EQ(kernel.reads, 0);
    EXPECT_EQ(routerMAC("192.168.1.1"), "00:1a:2b:3c:4d:5e");
    EXPECT_GT(kernel.reads, 0);
}

TEST_F(NetlinkNetworkInfoTest, RtnetlinkFirstAndTheNeighbourOnTheBestRoutesInterface) {
    // /proc would name another router: whatever comes from it here is wrong.
    kernel.procNet = {{"route", procNetFixture("route")}, {"arp", procNetFixture("arp")}};
    // Builds the route dump the same way neighbours builds the neighbour table.
    const auto routes = [&](std::initializer_list<nl::Route> list) {
        nl::Bytes bytes;
        for (const auto& route : list) bytes = nl::joined({bytes, nl::route(route)});
        kernel.routeDump = {{bytes, nl::done()}};
    };
    // The same gateway on two interfaces: metric 20 on index 3 is preferred, so the MAC on index 3
    // is expected.
    routes({{.gateway = "10.0.0.1", .metric = 100, .interfaceIndex = 2},
            {.gateway = "10.0.0.1", .metric = 20, .interfaceIndex = 3}});
    neighbours({{.address = "10.0.0.1", .mac = "a4:83:e7:00:00:02", .interfaceIndex = 2},
                {.address = "10.0.0.1", .mac = "a4:83:e7:00:00:03", .interfaceIndex = 3},
                {.address = "10.0.0.9", .mac = "a4:83:e7:00:00:09", .interfaceIndex = 5}});
    start();
    EXPECT_EQ(info->routerIPv4(), "10.0.0.1");
    EXPECT_EQ(routerMAC("10.0.0.1"), "a4:83:e7:00:00:03");
    EXPECT_EQ(routerMAC("10.0.0.9"), "a4:83:e7:00:00:09");  // no route through it: any interface

    // rtnetlink answered, so its unresolved entry stands: /proc is not asked.
    neighbours({{.address = "10.0.0.1", .mac = "a4:83:e7:00:00:02", .interfaceIndex = 2},
                {.address = "10.0.0.1", .mac = std::nullopt, .interfaceIndex = 3, .state = NUD_FAILED}});
    // The preferred interface's entry has failed. The lookup answers none rather than falling back
    // to the entry on index 2.
    EXPECT_EQ(routerMAC("10.0.0.1"), std::nullopt);
    EXPECT_EQ(log.count("/proc/net/"), 0);  // the host name standing in is logged too

    // A garbled dump is not trusted: /proc's tables answer instead.
    kernel.routeDump->front().resize(20);
    EXPECT_EQ(info->routerIPv4(), "192.168.1.1");
    EXPECT_EQ(log.count("its answer could not be read); /proc/net/route stands in"), 1);
}

TEST_F(NetlinkNetworkInfoTest, WhenOneTableStandsInTheRoutesInterfaceStillPicksTheNeighbour) {
    // Routes from /proc (192.168.1.1 by wlan0, index 3), neighbours from rtnetlink.
    kernel.procNet = {{"route", procNetFixture("route")}};
    neighbours({{.address = "192.168.1.1", .mac = "a4:83:e7:00:00:02", .interfaceIndex = 2},
                {.address = "192.168.1.1", .mac = "a4:83:e7:00:00:03", .interfaceIndex = 3}});
    start();
    EXPECT_EQ(routerMAC("192.168.1.1"), "a4:83:e7:00:00:03");

    // Routes from rtnetlink (by index 2, eth0), neighbours from /proc.
    kernel.routeDump = {{nl::joined({nl::route({.gateway = "192.168.1.1", .interfaceIndex = 2}), nl::done()})}};
    // With no neighbour dump the backend must read /proc/net/arp for the neighbour.
    kernel.neighbourDump.reset();
    kernel.procNet["arp"] =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.1.1      0x1         0x2         A4:83:E7:00:00:03     *        wlan0\n"
        "192.168.1.1      0x1         0x2         A4:83:E7:00:00:02     *        eth0\n";
    // The route's index 2 is matched to the row for eth0, not to the first row for the address.
    EXPECT_EQ(routerMAC("192.168.1.1"), "a4:83:e7:00:00:02");

    // An interface that is gone by the time it is named has no router on it.
    kernel.interfaces.erase("eth0");
    EXPECT_EQ(routerMAC("192.168.1.1"), std::nullopt);
}

TEST_F(NetlinkNetworkInfoTest, ThePrettyNameFromHostnamedFollowsItsChanges) {
    PrivateBus bus;
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    ASSERT_TRUE(
        bus.startProcess({"/usr/bin/python3", std::string(VELMORAND_FIXTURES) + "/hostname1_mock.py", "Kim’s Laptop"},
                         hostnamed::service))
        << bus.unavailable().value_or("");
    start(bus.connect());
    const auto callHostnamed = [&](const char* method, QList<QVariant> arguments) {
        bus.call(hostnamed::service, hostnamed::path, hostnamed::service, QString::fromLatin1(method), arguments);
    };
    const auto nameBecomes = [&](const std::string& name) {
        return runQtUntil([&] { return info->computerName() == name; });
    };

    // Until the answer comes, the host name stands in.
    EXPECT_EQ(info->computerName(), "fake-host");
    EXPECT_TRUE(nameBecomes("Kim’s Laptop"));
    EXPECT_EQ(info->localHostName(), "fake-host");
    callHostnamed("SetPrettyHostname", {QStringLiteral("Büro"), false});
    EXPECT_TRUE(nameBecomes("Büro"));
    callHostnamed("InvalidatePrettyHostname", {QStringLiteral("Lab")});  // the change without its value
    EXPECT_TRUE(nameBecomes("Lab"));
    // An empty pretty name brings the host name back.
    callHostnamed("SetPrettyHostname", {QString(), false});
    EXPECT_TRUE(nameBecomes("fake-host"));
    // None of these changes should have logged anything.
    EXPECT_EQ(log.lines, std::vector<std::string>{});
}

TEST_F(NetlinkNetworkInfoTest, WithoutHostnamedTheHostNameStandsIn) {
    PrivateBus bus;
    if (bus.unavailable()) SKIP_WITHOUT_FAKE() << *bus.unavailable();
    start(bus.connect());
    // Hostnamed is absent, and that is logged exactly once.
    ASSERT_TRUE(runQtUntil([&] { return log.count("not available") == 1; })) << testing::PrintToString(log.lines);
    EXPECT_EQ(info->computerName(), "fake-host");
    // With the fake's host name gone as well, both names are none.
    kernel.host.reset();
    EXPECT_EQ(info->computerName(), std::nullopt);
    EXPECT_EQ(info->localHostName(), std::nullopt);
}

// Runs on the real kernel: for the preferred default route, rtnetlink and /proc must give the same
// gateway, metric and resolved MAC.
TEST(LiveKernelNetwork, RtnetlinkAndProcAgreeOnThisMachine) {
    LiveKernelNetwork kernel;
    const auto routeDump = kernel.dump(RTM_GETROUTE);
    ASSERT_TRUE(routeDump) << routeDump.error().text;
    const auto routes = defaultRoutesFromDump(routeDump.value());
    ASSERT_TRUE(routes);
    const auto procRoute = kernel.readProcNet("route");
    ASSERT_TRUE(procRoute) << procRoute.error().text;
    const auto fromNetlink = preferredRoute(*routes);
    const auto fromProc = preferredRoute(defaultRoutesFromProc(procRoute.value()));
    ASSERT_EQ(fromNetlink.has_value(), fromProc.has_value());
    if (fromNetlink) {
        EXPECT_EQ(fromNetlink->gateway, fromProc->gateway);
        EXPECT_EQ(fromNetlink->metric, fromProc->metric);
    }

    const auto neighbourDump = kernel.dump(RTM_GETNEIGH);
    ASSERT_TRUE(neighbourDump) << neighbourDump.error().text;
    const auto neighbours = neighboursFromDump(neighbourDump.value());
    ASSERT_TRUE(neighbours);
    const auto procArp = kernel.readProcNet("arp");
    ASSERT_TRUE(procArp) << procArp.error().text;
    if (fromNetlink) {
        // Both lookups are made with their third argument left empty.
        EXPECT_EQ(resolvedMAC(*neighbours, fromNetlink->gateway, std::nullopt),
                  resolvedMACFromProc(procArp.value(), fromNetlink->gateway, ""));
    }

    const auto changes = kernel.openChangeSocket();
    ASSERT_TRUE(changes) << changes.error().text;
    ::close(changes.value());
    EXPECT_TRUE(kernel.hostName());
}
