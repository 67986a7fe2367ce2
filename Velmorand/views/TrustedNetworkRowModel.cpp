/*
 * Backs the trusted-network row. face reads the controller's current network and the stored
 * trusted list to build the switch state and the Forget rows, the setters go through the
 * controller, and watch registers both sources so the view refreshes when either changes.
 */
#include "Velmorand/views/TrustedNetworkRowModel.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

TrustedNetworkRowModel::Face TrustedNetworkRowModel::face() const {
    const auto& current = controller_.current().value();
    const auto& trusted = preferences_.trustedNetworks().value();
    Face face{
        .currentTrusted = current ? std::optional<bool>(trusted.contains(current)) : std::nullopt,
        .toggleTitle = std::string(localized("Velmorand shouldn’t lock on this network")),
        .caption = std::string(localized(
            "Velmorand won’t lock your computer on this network. Only turn this on where you trust everyone nearby.")),
        .others = {},
        .forgetTitle = std::string(localized("Forget")),
    };
    for (const auto& network : trusted.networks) {
        // Matching is by router MAC only, so a stored entry for the current router is left out
        // even if its IP differs.
        if (current && network.routerMAC() == current->routerMAC()) continue;
        face.others.push_back(
            {network, VelmorandCore::localizedFormat("Trusted network (router %@)", {network.routerIP()})});
    }
    return face;
}

void TrustedNetworkRowModel::setCurrentTrusted(bool trusted) {
    if (trusted) return controller_.trustCurrent();
    const auto& current = controller_.current().value();
    if (!current) return;
    // Turning the switch off forgets a network built from the current router's MAC and IP and the
    // wall-clock time.
    controller_.forget(VelmorandCore::TrustedNetwork(current->routerMAC(), current->routerIP(), clock_.wall()));
}

void TrustedNetworkRowModel::watch(ViewRefresh& refresh) const {
    refresh.watch(controller_.current());
    refresh.watch(preferences_.trustedNetworks());
}

}  // namespace Velmorand
