#pragma once

#include <optional>

#include "VelmorandCore/support/Uuid.hpp"

// Which discovered phone the computer may connect to.
namespace VelmorandCore::PhonePairing {

// The weakest signal, in dBm, at which a computer with no paired phone accepts one.
inline constexpr double minimumRSSI = -75.0;

// With a paired phone only that phone, whatever its signal; without one, only a phone
// that is very near while the user is pairing.
bool accepts(const Uuid& candidate, const std::optional<Uuid>& paired, bool pairing, double rssi);

}  // namespace VelmorandCore::PhonePairing
