#include "VelmorandCore/engine/LockRules.hpp"

#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {

FastDropRule FastDropRule::effective(const Settings& settings) const {
    FastDropRule rule = *this;
    if (floor <= settings.farThreshold) rule.floor = settings.farThreshold;
    return rule;
}

Json FastDropRule::toJson() const {
    Json j = Json::object();
    j["isEnabled"] = isEnabled;
    j["drop"] = json::number(drop);
    j["floor"] = json::number(floor);
    return j;
}

FastDropRule FastDropRule::fromJson(const Json& j) {
    return {json::readBool(j, "isEnabled"), json::readDouble(j, "drop"), json::readDouble(j, "floor")};
}

FastDropRule FastDropRule::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, standard());
}

void FastDropRule::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

Json IdleLockRule::toJson() const {
    Json j = Json::object();
    j["isEnabled"] = isEnabled;
    j["idleAfter"] = json::number(idleAfter);
    j["drop"] = json::number(drop);
    return j;
}

IdleLockRule IdleLockRule::fromJson(const Json& j) {
    return {json::readBool(j, "isEnabled"), json::readDouble(j, "idleAfter"), json::readDouble(j, "drop")};
}

}  // namespace VelmorandCore
