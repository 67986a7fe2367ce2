#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/NetworkChanges.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// The network of the simulated computer: a router the test sets (its IPv4 address and the MAC
// address the neighbour table holds for it), the computer's names, and change notices that the
// test triggers, gathered as the Linux backend gathers them. Setting the router does not
// announce it: call `changeNetwork` where the kernel would. Each setting, change and lookup is
// a line of the world's transcript. Its timers hold it by reference: it outlives every run of
// its world.
class SimNetworkInfo final : public NetworkInfo {
public:
    explicit SimNetworkInfo(SimWorld& world);

    std::optional<std::string> routerIPv4() const override { return routerIP_; }
    void routerMAC(std::string_view ip, std::function<void(std::optional<std::string>)> done) override;
    VelmorandCore::Subscription subscribe(std::function<void()> handler) override;
    std::optional<std::string> computerName() const override;
    std::optional<std::string> localHostName() const override { return hostName_; }

    // The router, and its MAC as the neighbour table holds it (none: unresolved). A MAC that
    // does not normalise counts as unresolved.
    void setRouter(std::optional<std::string> ip, std::optional<std::string> mac = std::nullopt);
    // How long a MAC lookup takes before its answer comes; it answers with what the table held
    // when asked.
    void setLookupTime(VelmorandCore::Seconds span) { lookupTime_ = span; }
    // The kernel reports a change of routes, addresses, neighbours or links.
    void changeNetwork();
    // The name the user gave the computer (empty or none: not given) and its host name.
    void setComputerName(std::optional<std::string> name);
    void setHostName(std::optional<std::string> name);

    int lookups() const { return lookups_; }  // MAC lookups that read the table

private:
    SimWorld& world_;
    std::optional<std::string> routerIP_;
    std::optional<std::string> routerMAC_;
    VelmorandCore::Seconds lookupTime_{0};
    std::optional<std::string> givenName_;
    std::optional<std::string> hostName_;
    int lookups_ = 0;
    NetworkChangeNotices changes_;
};

}  // namespace Velmorand
