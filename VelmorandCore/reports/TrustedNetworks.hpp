#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// One router the user trusts, keyed by its MAC address.
class TrustedNetwork {
public:
    TrustedNetwork(std::string routerMAC, std::string routerIP, Date addedAt)
        : routerMAC_(std::move(routerMAC)), routerIP_(std::move(routerIP)), addedAt_(addedAt) {}

    const std::string& routerMAC() const { return routerMAC_; }
    const std::string& routerIP() const { return routerIP_; }  // when it was trusted
    Date addedAt() const { return addedAt_; }

    void setRouterIP(std::string routerIP) { routerIP_ = std::move(routerIP); }

    // Keys "routerMAC", "routerIP" and "addedAt" (seconds since 2001), all required.
    Json toJson() const;
    static TrustedNetwork fromJson(const Json& value);  // throws DecodeError

    bool operator==(const TrustedNetwork&) const = default;

private:
    std::string routerMAC_;
    std::string routerIP_;
    Date addedAt_;
};

// The user's trusted routers, in the order they were added.
struct TrustedNetworks {
    std::vector<TrustedNetwork> networks;

    bool contains(const std::optional<NetworkIdentity>& identity) const;
    // Appends the router unless its MAC address is already trusted; a known router keeps
    // its first IP address and date.
    void add(const NetworkIdentity& identity, Date addedAt);
    // Drops every entry with the identity's MAC address, whatever its IP address.
    void remove(const NetworkIdentity& identity);

    // The key "networks", required; one unreadable entry makes the whole list unreadable.
    // Addresses are kept as stored, not normalised.
    Json toJson() const;
    static TrustedNetworks fromJson(const Json& value);  // throws DecodeError

    bool operator==(const TrustedNetworks&) const = default;
};

}  // namespace VelmorandCore
