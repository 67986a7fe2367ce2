#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/linux/KernelNetwork.hpp"
#include "platform/NetlinkMessages.hpp"

namespace Velmorand::test {

// The text of a /proc/net file kept under tests/fixtures/procnet.
inline std::string procNetFixture(const std::string& name) {
    std::ifstream file(std::string(VELMORAND_FIXTURES) + "/procnet/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The kernel as a test scripts it: canned rtnetlink dumps, /proc/net texts and a host name.
// An unscripted dump fails as on a kernel without rtnetlink; an unscripted file is missing.
// Changes are datagrams on a socket pair.
class FakeKernelNetwork final : public KernelNetwork {
public:
    ~FakeKernelNetwork() override {
        if (peer_ >= 0) ::close(peer_);
    }

    Result<std::vector<NetlinkDatagram>> dump(std::uint16_t requestType) override {
        ++reads;
        const auto& dump = requestType == RTM_GETROUTE ? routeDump : neighbourDump;
        if (!dump) return SystemError::fromErrno(EPROTONOSUPPORT);
        return *dump;
    }
    Result<std::string> readProcNet(std::string_view name) override {
        ++reads;
        const auto found = procNet.find(std::string(name));
        if (found == procNet.end()) return SystemError::fromErrno(ENOENT);
        return found->second;
    }
    Result<int> openChangeSocket() override {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            return SystemError::fromErrno(errno);
        }
        peer_ = ends[1];
        changes_ = ends[0];
        return ends[0];
    }
    std::optional<std::string> hostName() override { return host; }
    std::optional<std::string> interfaceName(std::uint32_t index) override {
        for (const auto& [name, known] : interfaces) {
            if (known == index) return name;
        }
        return std::nullopt;
    }
    std::optional<std::uint32_t> interfaceIndex(const std::string& name) override {
        const auto found = interfaces.find(name);
        if (found == interfaces.end()) return std::nullopt;
        return found->second;
    }

    // A router on interface 2 and, when `mac` is given, its resolved neighbour entry.
    void setRouter(const std::optional<std::string>& ip, const std::optional<std::string>& mac) {
        routeDump = {{netlink::joined({netlink::route({.gateway = std::nullopt, .destinationLength = 24}),
                                       ip ? netlink::route({.gateway = *ip, .metric = 100}) : netlink::Bytes{},
                                       netlink::done()})}};
        neighbourDump = {{netlink::joined(
            {ip ? netlink::neighbour({.address = *ip,
                                      .mac = mac,
                                      .state = static_cast<std::uint16_t>(mac ? NUD_REACHABLE : NUD_INCOMPLETE)})
                : netlink::Bytes{},
             netlink::done()})}};
    }
    void announceChange() const { ::send(peer_, "c", 1, 0); }
    // Whether the backend has read every change announced.
    bool changesTaken() const {
        pollfd waiting{.fd = changes_, .events = POLLIN, .revents = 0};
        return ::poll(&waiting, 1, 0) == 0;
    }

    std::optional<std::vector<NetlinkDatagram>> routeDump;
    std::optional<std::vector<NetlinkDatagram>> neighbourDump;
    std::map<std::string, std::string> procNet;
    std::optional<std::string> host = "fake-host";
    std::map<std::string, std::uint32_t> interfaces = {{"eth0", 2}, {"wlan0", 3}};
    int reads = 0;  // dumps and files read

private:
    int peer_ = -1;
    int changes_ = -1;  // the backend's end, which it closes
};

}  // namespace Velmorand::test
