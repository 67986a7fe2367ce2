#pragma once

#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/support/Date.hpp"

// The heads-up warning level: just under the user's usual signal, and a little above the
// lock level so that a warning comes before the lock.
namespace VelmorandCore::WarnLevel {

inline constexpr double minimumAboveLock = 1;   // dB
inline constexpr double defaultAboveLock = 8;   // dB, when no usual signal is known
inline constexpr double maximumAboveLock = 12;  // dB
inline constexpr double belowCeiling = 1;       // dB under the usual signal

double level(double lockLevel, const PresenceProfile& profile, Date now);

}  // namespace VelmorandCore::WarnLevel
