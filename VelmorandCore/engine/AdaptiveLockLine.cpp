#include "VelmorandCore/engine/AdaptiveLockLine.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {

double AdaptiveLockLine::line(double usual) const {
    const double near = usual - minimumGap;
    const double followed = usual - (anchorUsual - anchorLock);
    const double level = near < followed ? near : followed;
    return std::min(std::max(level, lowest), highest);
}

bool AdaptiveLockLine::changed(double a, double b) { return std::fabs(a - b) > 0.5; }

Json AdaptiveLockLine::toJson() const {
    Json j = Json::object();
    j["anchorLock"] = json::number(anchorLock);
    j["anchorUsual"] = json::number(anchorUsual);
    return j;
}

AdaptiveLockLine AdaptiveLockLine::fromJson(const Json& j) {
    return {json::readDouble(j, "anchorLock"), json::readDouble(j, "anchorUsual")};
}

std::optional<AdaptiveLockLine> AdaptiveLockLine::load(const KeyValueStore& store, std::string_view key) {
    const auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    return decodeJson<AdaptiveLockLine>(*bytes);
}

void AdaptiveLockLine::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

}  // namespace VelmorandCore
