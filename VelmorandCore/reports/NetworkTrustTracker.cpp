#include "VelmorandCore/reports/NetworkTrustTracker.hpp"

namespace VelmorandCore {

bool NetworkTrustTracker::update(const std::optional<NetworkIdentity>& current, const TrustedNetworks& trusted,
                                 Uptime now) {
    if (!trusted.contains(current)) {
        trustedSince.reset();
        isHolding = false;
        return false;
    }
    if (!trustedSince) trustedSince = now;
    if (now - *trustedSince >= holdAfter) isHolding = true;
    return isHolding;
}

}  // namespace VelmorandCore
