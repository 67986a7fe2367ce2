#include "VelmorandCore/link/PhonePairing.hpp"

#include <cmath>

namespace VelmorandCore::PhonePairing {

bool accepts(const Uuid& candidate, const std::optional<Uuid>& paired, bool pairing, double rssi) {
    if (paired) return candidate == *paired;
    // NaN fails every comparison; infinity fails the first.
    return pairing && std::isfinite(rssi) && rssi < 0 && rssi >= minimumRSSI;
}

}  // namespace VelmorandCore::PhonePairing
