#include "VelmorandCore/engine/Settings.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

bool Settings::isValid() const {
    return nearThreshold > farThreshold && armDelay >= 0 && farDelay >= 0 && reconnectWait >= 0 && unlockGrace >= 0;
}

Settings Settings::withLockLevel(double lockLevel) const {
    Settings moved = *this;
    const double watch = nearThreshold - farThreshold + lockLevel;
    moved.nearThreshold = std::isnan(watch) ? -40 : std::min(watch, -40.0);
    moved.farThreshold = lockLevel;
    return moved;
}

Json Settings::toJson() const {
    Json j = Json::object();
    j["nearThreshold"] = json::number(nearThreshold);
    j["farThreshold"] = json::number(farThreshold);
    j["armDelay"] = json::number(armDelay);
    j["farDelay"] = json::number(farDelay);
    j["reconnectWait"] = json::number(reconnectWait);
    j["unlockGrace"] = json::number(unlockGrace);
    return j;
}

Settings Settings::fromJson(const Json& j) {
    return {json::readDouble(j, "nearThreshold"), json::readDouble(j, "farThreshold"),
            json::readDouble(j, "armDelay"),      json::readDouble(j, "farDelay"),
            json::readDouble(j, "reconnectWait"), json::readDouble(j, "unlockGrace")};
}

}  // namespace VelmorandCore
