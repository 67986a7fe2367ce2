#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// The router of the network the computer is on. Trust follows the MAC address alone; the
// IP address is only shown.
class NetworkIdentity {
public:
    // Six groups of one or two hex digits split by ":", in any case, as six lower-case
    // two-digit groups; nothing for any other text, and for the all-zero and broadcast
    // addresses, which name no router.
    static std::optional<std::string> normalizedMAC(std::string_view text);

    // Nothing when the MAC address does not normalise; the IP address is kept as given.
    static std::optional<NetworkIdentity> make(std::string_view routerMAC, std::string routerIP);

    // The router's MAC from the ARP tool's output ("? (192.168.1.1) at a4:83:e7:1:2:3f on
    // en0 ..."): the first line naming "(routerIP)" whose word after " at " normalises.
    static std::optional<std::string> parseARP(std::string_view output, std::string_view routerIP);

    // The router's MAC from the kernel's neighbour table in its /proc/net/arp form: a header
    // line, then rows of IP address, HW type, Flags, HW address, Mask and Device. The first
    // row whose IP column is exactly the router's and whose address normalises; an
    // unresolved row (all zeros) gives nothing.
    static std::optional<std::string> parseNeighbourTable(std::string_view table, std::string_view routerIP);

    const std::string& routerMAC() const { return routerMAC_; }
    const std::string& routerIP() const { return routerIP_; }

    // Keys "routerMAC" and "routerIP", both required; decoding keeps the texts as stored.
    Json toJson() const;
    static NetworkIdentity fromJson(const Json& value);  // throws DecodeError

    bool operator==(const NetworkIdentity&) const = default;

private:
    NetworkIdentity(std::string routerMAC, std::string routerIP)
        : routerMAC_(std::move(routerMAC)), routerIP_(std::move(routerIP)) {}

    std::string routerMAC_;
    std::string routerIP_;
};

}  // namespace VelmorandCore

template <>
struct std::hash<VelmorandCore::NetworkIdentity> {
    std::size_t operator()(const VelmorandCore::NetworkIdentity& identity) const noexcept {
        const std::size_t mac = std::hash<std::string>{}(identity.routerMAC());
        return mac ^ (std::hash<std::string>{}(identity.routerIP()) + 0x9e3779b97f4a7c15ULL + (mac << 6) + (mac >> 2));
    }
};
