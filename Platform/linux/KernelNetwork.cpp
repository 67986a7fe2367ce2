/*
 * Reads the kernel's network state for the backend: IPv4 route and neighbour dumps over rtnetlink,
 * /proc/net files, a change-notification socket, and host and interface names. dump() picks the
 * request body for the type and hands it to dumpWith(). dumpWith() opens its own netlink socket,
 * sends one dump request and collects datagrams until one ends the dump. posix::Descriptor closes
 * each socket on return; openChangeSocket() instead releases its socket to the caller.
 */
#include "Platform/linux/KernelNetwork.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "Platform/linux/PosixFiles.hpp"

namespace Velmorand {

namespace {

// Twice the kernel's limit, so a datagram fits whole; any larger one shows up through MSG_TRUNC.
constexpr std::size_t largestDatagram = 65536;  // the kernel fills at most 32 KiB per dump datagram
// A dump that never ends stops with EMSGSIZE instead of growing without bound.
constexpr std::size_t mostDatagrams = 4096;     // a table far beyond any real one

SystemError lastError() { return SystemError::fromErrno(errno); }

// Body is the family header that follows nlmsghdr (ndmsg or rtmsg). Packing both into one struct
// makes nlmsg_len their combined size.
template <class Body>
Result<std::vector<NetlinkDatagram>> dumpWith(std::uint16_t requestType, Body body) {
    posix::Descriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socket.valid()) return lastError();
    const timeval limit{.tv_sec = 1, .tv_usec = 0};
    // With SO_RCVTIMEO, recv fails after a second without data, and that error is returned.
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return lastError();

    struct {
        nlmsghdr header;
        Body body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = requestType;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body = body;
    // A zeroed address has nl_pid 0, which addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) <
        0) {
        return lastError();
    }

    std::vector<NetlinkDatagram> datagrams;
    NetlinkDatagram buffer(largestDatagram);
    while (datagrams.size() < mostDatagrams) {
        // MSG_TRUNC makes netlink give the datagram's full size, so a cut one is noticed.
        const auto count = ::recv(socket.get(), buffer.data(), buffer.size(), MSG_TRUNC);
        // A signal during recv is not a failure, so the read is repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return lastError();
        // A count above the buffer size means the datagram was cut, so the dump is refused.
        if (static_cast<std::size_t>(count) > buffer.size()) return SystemError::fromErrno(EMSGSIZE);
        datagrams.emplace_back(buffer.begin(), buffer.begin() + count);
        if (count == 0 || endsNetlinkDump(datagrams.back())) return datagrams;
    }
    return SystemError::fromErrno(EMSGSIZE);
}

}  // namespace

Result<std::vector<NetlinkDatagram>> LiveKernelNetwork::dump(std::uint16_t requestType) {
    // Neighbour dumps take an ndmsg header and route dumps an rtmsg; both ask for AF_INET only.
    if (requestType == RTM_GETNEIGH) {
        ndmsg body{};
        body.ndm_family = AF_INET;
        return dumpWith(requestType, body);
    }
    rtmsg body{};
    body.rtm_family = AF_INET;
    return dumpWith(requestType, body);
}

Result<std::string> LiveKernelNetwork::readProcNet(std::string_view name) {
    return posix::readFile("/proc/net/" + std::string(name));
}

Result<int> LiveKernelNetwork::openChangeSocket() {
    // Non-blocking, so reading it never stalls the caller once it is drained.
    posix::Descriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socket.valid()) return lastError();
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_NEIGH;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&groups), sizeof groups) != 0) return lastError();
    return socket.release();
}

std::optional<std::string> LiveKernelNetwork::hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The zeroed buffer and the size minus one keep a terminating zero even for a name that fills
    // it. An empty name counts as none.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    return std::string(name);
}

std::optional<std::string> LiveKernelNetwork::interfaceName(std::uint32_t index) {
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(index, name) == nullptr) return std::nullopt;
    return std::string(name);
}

std::optional<std::uint32_t> LiveKernelNetwork::interfaceIndex(const std::string& name) {
    const unsigned index = ::if_nametoindex(name.c_str());
    // if_nametoindex returns 0 for an unknown interface.
    if (index == 0) return std::nullopt;
    return index;
}

}  // namespace Velmorand
