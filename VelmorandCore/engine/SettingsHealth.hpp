#pragma once

#include <cstdint>
#include <vector>

#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore::SettingsHealth {

inline constexpr double lockMargin = 3;      // dB the lock level stays under the ceiling
inline constexpr double watchMargin = 2;     // dB the watch cap stays under the ceiling
inline constexpr double watchAboveLock = 3;  // dB of the watch level over the lock level
inline constexpr double minimumLockDelay = 2;

// The highest watch level that the floor of the watch level ever asks for.
inline constexpr double highestWatchFloor = -40;
// No lock level in force lies under it: radios report little weaker, so a lower one could never
// be reached and the far rule would stop without a word. The slider and the phone go no lower.
inline constexpr double lowestLockLevel = -90;

struct Issue {
    enum class Kind : std::uint8_t { lockLevelTooClose, watchLevelTooHigh, lockDelayTooShort };

    Kind kind = Kind::lockDelayTooShort;
    double highestPassing = 0;  // dBm; 0 for lockDelayTooShort

    static constexpr Issue lockLevelTooClose(double highestLock) { return {Kind::lockLevelTooClose, highestLock}; }
    static constexpr Issue watchLevelTooHigh(double highestWatch) { return {Kind::watchLevelTooHigh, highestWatch}; }
    static constexpr Issue lockDelayTooShort() { return {Kind::lockDelayTooShort, 0}; }

    bool operator==(const Issue&) const = default;
};

// What is wrong with the settings against what the profile has learned, in case order.
std::vector<Issue> issues(const Settings& settings, const PresenceProfile& profile, Date now);

// The settings the engine runs with.
Settings clamp(const Settings& settings, const PresenceProfile& profile, Date now);

// The lock level raised to the lowest one, then the watch level kept above it.
Settings withLevelFloors(const Settings& settings);

}  // namespace VelmorandCore::SettingsHealth
