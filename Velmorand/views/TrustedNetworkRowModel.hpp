#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Clock.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/link/TrustedNetworkController.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"

namespace Velmorand {

// The trusted-network row of Settings: a switch for the network the computer is on now (while
// its router is known) and a Forget button for every other trusted one.
class TrustedNetworkRowModel {
public:
    struct Listed {
        VelmorandCore::TrustedNetwork network;
        std::string text;
        bool operator==(const Listed&) const = default;
    };

    struct Face {
        std::optional<bool> currentTrusted;  // none: no router known, no switch
        std::string toggleTitle;
        std::string caption;
        std::vector<Listed> others;  // in stored order, never the current router
        std::string forgetTitle;
        bool operator==(const Face&) const = default;
    };

    TrustedNetworkRowModel(TrustedNetworkController& controller, const Preferences& preferences, const Clock& clock)
        : controller_(controller), preferences_(preferences), clock_(clock) {}

    Face face() const;
    // Trusts the current router, or forgets every entry with its MAC address.
    void setCurrentTrusted(bool trusted);
    void forget(const VelmorandCore::TrustedNetwork& network) { controller_.forget(network); }
    void watch(ViewRefresh& refresh) const;

private:
    TrustedNetworkController& controller_;
    const Preferences& preferences_;
    const Clock& clock_;
};

}  // namespace Velmorand
