#include "VelmorandCore/engine/SettingsHealth.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace VelmorandCore::SettingsHealth {
namespace {

struct Caps {
    double lock;
    double watch;
};

std::optional<Caps> capsAt(const PresenceProfile& profile, Date now) {
    const auto ceiling = profile.lockLevelCeiling(now);
    if (!ceiling) return std::nullopt;
    const double lock = std::floor(*ceiling - lockMargin);
    return Caps{lock, std::max(lock + watchAboveLock, std::floor(*ceiling - watchMargin))};
}

}  // namespace

std::vector<Issue> issues(const Settings& settings, const PresenceProfile& profile, Date now) {
    std::vector<Issue> found;
    if (const auto caps = capsAt(profile, now)) {
        if (settings.farThreshold > caps->lock) found.push_back(Issue::lockLevelTooClose(caps->lock));
        if (settings.nearThreshold > caps->watch) found.push_back(Issue::watchLevelTooHigh(caps->watch));
    }
    if (settings.farDelay < minimumLockDelay) found.push_back(Issue::lockDelayTooShort());
    return found;
}

Settings clamp(const Settings& settings, const PresenceProfile& profile, Date now) {
    Settings clamped = settings;
    if (const auto caps = capsAt(profile, now)) {
        clamped.farThreshold = std::min(clamped.farThreshold, caps->lock);
        clamped.nearThreshold = std::min(clamped.nearThreshold, caps->watch);
    }
    clamped = withLevelFloors(clamped);
    clamped.farDelay = std::max(clamped.farDelay, minimumLockDelay);
    return clamped;
}

// The watch floor follows the raised lock level, so it wins over a lower watch cap.
Settings withLevelFloors(const Settings& settings) {
    Settings floored = settings;
    floored.farThreshold = std::max(floored.farThreshold, lowestLockLevel);
    const double watchFloor = std::min(floored.farThreshold + watchAboveLock, highestWatchFloor);
    if (floored.nearThreshold <= watchFloor) floored.nearThreshold = watchFloor;
    return floored;
}

}  // namespace VelmorandCore::SettingsHealth
