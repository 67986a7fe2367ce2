#include "VelmorandCore/engine/Settings.hpp"

namespace VelmorandCore {

bool Settings::isValid() const {
    return nearThreshold > farThreshold && armDelay >= 0 && farDelay >= 0 && reconnectWait >= 0 && unlockGrace >= 0;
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
