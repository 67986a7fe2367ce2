#include "VelmorandCore/engine/IdleLockState.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {

double IdleLockState::raise(std::optional<double> observedFall, std::uint16_t lockID, Date date) {
    if (!date.isFinite()) return 0;
    double candidate = drop + raiseStep;
    if (observedFall) {
        const double wanted = std::ceil(*observedFall + raiseStep);
        if (wanted >= candidate) candidate = wanted;  // a NaN fall asks for nothing
    }
    candidate = std::min(candidate, maximumDrop);
    if (!(candidate > drop)) return 0;
    const double before = drop;
    drop = candidate;
    lastAdjustment = Adjustment{date, before, candidate, lockID};
    return candidate - before;
}

std::optional<IdleLockState::Adjustment> IdleLockState::undoableAdjustment(Date now) const {
    return undoableChange(lastAdjustment, lastAdjustment && lastAdjustment->after == drop, now);
}

std::optional<std::uint16_t> IdleLockState::undo(Date now) {
    return takeBackChange(*this, now, [this](const Adjustment& adjustment) { drop = adjustment.before; });
}

Json IdleLockState::Adjustment::toJson() const {
    Json j = Json::object();
    j["at"] = json::date(at, DateForm::secondsSince2001);
    j["before"] = json::number(before);
    j["after"] = json::number(after);
    j["lockID"] = lockID;
    return j;
}

IdleLockState::Adjustment IdleLockState::Adjustment::fromJson(const Json& j) {
    return {json::toDate(json::member(j, "at"), DateForm::secondsSince2001), json::readDouble(j, "before"),
            json::readDouble(j, "after"), json::readInteger<std::uint16_t>(j, "lockID")};
}

Json IdleLockState::toJson() const {
    Json j = Json::object();
    j["drop"] = json::number(drop);
    if (lastAdjustment) j["lastAdjustment"] = lastAdjustment->toJson();
    return j;
}

IdleLockState IdleLockState::fromJson(const Json& j) {
    const Json* adjustment = json::optionalMember(j, "lastAdjustment");
    return {json::readDouble(j, "drop"), adjustment ? std::optional(Adjustment::fromJson(*adjustment)) : std::nullopt};
}

IdleLockState IdleLockState::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, IdleLockState{});
}

void IdleLockState::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

}  // namespace VelmorandCore
