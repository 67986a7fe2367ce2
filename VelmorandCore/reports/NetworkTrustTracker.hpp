#pragma once

#include <optional>

#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Holds automatic locking once the computer has stayed on a trusted router for a while.
// Idle, counting (trustedSince set) or holding; any update off a trusted router goes back
// to idle, so the next trusted stretch counts afresh.
struct NetworkTrustTracker {
    static constexpr Seconds holdAfter{20};

    bool isHolding = false;
    std::optional<Uptime> trustedSince;

    // Whether the hold is on after this update. Only the router's MAC address counts.
    bool update(const std::optional<NetworkIdentity>& current, const TrustedNetworks& trusted, Uptime now);

    bool operator==(const NetworkTrustTracker&) const = default;
};

}  // namespace VelmorandCore
