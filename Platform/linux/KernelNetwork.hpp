#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Result.hpp"
#include "Platform/linux/NetworkTables.hpp"

namespace Velmorand {

// Where the network backend reads the kernel: rtnetlink, /proc/net and the host name. Tests
// put fixtures in its place.
class KernelNetwork {
public:
    virtual ~KernelNetwork() = default;

    // The datagrams that answer an IPv4 dump request of `requestType` (RTM_GETROUTE or
    // RTM_GETNEIGH), up to the one that ends it.
    virtual Result<std::vector<NetlinkDatagram>> dump(std::uint16_t requestType) = 0;
    // The text of /proc/net/`name` ("route", "arp").
    virtual Result<std::string> readProcNet(std::string_view name) = 0;
    // A non-blocking socket that turns readable when routes, IPv4 addresses, neighbours or
    // links change; the caller closes it. Reading it fails with ENOBUFS when changes were lost.
    virtual Result<int> openChangeSocket() = 0;
    virtual std::optional<std::string> hostName() = 0;
    // rtnetlink names an interface by index, /proc/net by name; none when no such interface is up.
    virtual std::optional<std::string> interfaceName(std::uint32_t index) = 0;
    virtual std::optional<std::uint32_t> interfaceIndex(const std::string& name) = 0;
};

// The machine's own kernel. Each dump uses a socket of its own, so no other answer mixes in,
// and gives up after a second without an answer.
class LiveKernelNetwork final : public KernelNetwork {
public:
    Result<std::vector<NetlinkDatagram>> dump(std::uint16_t requestType) override;
    Result<std::string> readProcNet(std::string_view name) override;
    Result<int> openChangeSocket() override;
    std::optional<std::string> hostName() override;
    std::optional<std::string> interfaceName(std::uint32_t index) override;
    std::optional<std::uint32_t> interfaceIndex(const std::string& name) override;
};

}  // namespace Velmorand
