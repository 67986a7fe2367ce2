#pragma once

#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// The engine's levels (dBm) and delays (s).
struct Settings {
    double nearThreshold = 0;  // watch level: above it the phone counts as near
    double farThreshold = 0;   // lock level: below it the far timer runs
    double armDelay = 0;       // how long near must hold before the engine arms
    double farDelay = 0;       // lock delay of every signal rule
    double reconnectWait = 0;  // how long a lost link may stay lost
    double unlockGrace = 0;    // disarmed this long after an unlock

    static constexpr Settings standard() { return {-65, -75, 5, 10, 15, 0}; }
    static constexpr Settings macDefault() { return {-54, -60, 5, 10, 15, 0}; }

    // The watch level lies above the lock level and no delay is negative; NaN fails.
    bool isValid() const;

    // Moves the lock level and keeps the watch level's distance above it, never above -40 dBm.
    Settings withLockLevel(double lockLevel) const;

    bool operator==(const Settings&) const = default;

    Json toJson() const;
    static Settings fromJson(const Json& value);
};

}  // namespace VelmorandCore
