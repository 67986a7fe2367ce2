#include "VelmorandCore/link/Compatibility.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore {

Compatibility checkCompatibility(ProtocolHello local, const std::optional<ProtocolHello>& peer) {
    if (!peer) return Compatibility::compatible;
    if (peer->version < local.oldestPeer) return Compatibility::updateOtherApp;
    if (local.version < peer->oldestPeer) return Compatibility::updateThisApp;
    return Compatibility::compatible;
}

namespace CompatibilityNotice {

std::optional<std::string_view> text(Compatibility compatibility, Side side) {
    const bool onMac = side == Side::mac;
    switch (compatibility) {
        case Compatibility::compatible: return std::nullopt;
        case Compatibility::updateOtherApp:
            return localized(onMac ? "Update Velmorand on your iPhone: it’s too old for the version on this computer."
                                   : "Update Velmorand on your Mac: it’s too old for this version of the iPhone app.");
        case Compatibility::updateThisApp:
            return localized(onMac ? "Update Velmorand on this computer: your iPhone needs a newer version."
                                   : "Update Velmorand on this iPhone: your Mac needs a newer version.");
    }
    return std::nullopt;
}

}  // namespace CompatibilityNotice
}  // namespace VelmorandCore
