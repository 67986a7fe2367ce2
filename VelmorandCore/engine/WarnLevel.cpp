#include "VelmorandCore/engine/WarnLevel.hpp"

#include <algorithm>

namespace VelmorandCore::WarnLevel {

double level(double lockLevel, const PresenceProfile& profile, Date now) {
    const auto usual = profile.warnLevelCeiling(now);
    double base = usual ? *usual - belowCeiling : lockLevel + defaultAboveLock;
    if (base <= lockLevel + minimumAboveLock) base = lockLevel + minimumAboveLock;
    return std::min(lockLevel + maximumAboveLock, base);
}

}  // namespace VelmorandCore::WarnLevel
