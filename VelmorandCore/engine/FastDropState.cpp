#include "VelmorandCore/engine/FastDropState.hpp"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {

FastDropRule FastDropState::raisedDrop(const FastDropRule& rule, bool step, std::optional<double> observedFall) {
    const double drop = rule.drop;
    double candidate = drop;
    if (step && !std::isnan(drop + learningStep)) candidate = drop + learningStep;
    if (observedFall) {
        const double wanted = std::ceil(*observedFall + learningStep);
        if (wanted > candidate) candidate = wanted;  // a NaN fall asks for nothing
    }
    FastDropRule raised = rule;
    raised.drop = std::isnan(candidate) ? maximumDrop : std::min(candidate, maximumDrop);
    return raised;
}

double FastDropState::raise(bool step, std::optional<double> observedFall, std::uint16_t lockID, Date date) {
    if (!date.isFinite()) return 0;
    const FastDropRule raised = raisedDrop(rule, step, observedFall);
    if (!(raised.drop > rule.drop)) return 0;
    const FastDropRule before = rule;
    rule.drop = raised.drop;
    lastAdjustment = Adjustment{date, before, rule, lockID};
    return rule.drop - before.drop;
}

std::optional<FastDropState::Adjustment> FastDropState::undoableAdjustment(Date now) const {
    return undoableChange(lastAdjustment, lastAdjustment && lastAdjustment->after.drop == rule.drop, now);
}

std::optional<std::uint16_t> FastDropState::undo(Date now) {
    return takeBackChange(*this, now, [this](const Adjustment& adjustment) { rule.drop = adjustment.before.drop; });
}

std::optional<double> FastDropState::observedFall(std::string_view trace) {
    const auto parsed = DebugLogRecord::parse(trace);
    const auto* records = std::get_if<std::vector<DebugLogRecord>>(&parsed);
    if (!records) return std::nullopt;
    std::optional<double> highest;
    std::optional<double> last;
    for (const auto& record : *records) {
        // A non-finite value is no signal: it would make the fall, and the learned drop, absurd.
        if (!record.smoothed || !std::isfinite(*record.smoothed)) continue;
        if (!highest || *record.smoothed > *highest) highest = record.smoothed;
        last = record.smoothed;
    }
    if (!highest) return std::nullopt;
    return *highest - *last;
}

Json FastDropState::Adjustment::toJson() const {
    Json j = Json::object();
    j["at"] = json::date(at, DateForm::secondsSince2001);
    j["before"] = before.toJson();
    j["after"] = after.toJson();
    j["lockID"] = lockID;
    return j;
}

FastDropState::Adjustment FastDropState::Adjustment::fromJson(const Json& j) {
    return {json::toDate(json::member(j, "at"), DateForm::secondsSince2001),
            FastDropRule::fromJson(json::member(j, "before")), FastDropRule::fromJson(json::member(j, "after")),
            json::readInteger<std::uint16_t>(j, "lockID")};
}

Json FastDropState::toJson() const {
    Json j = Json::object();
    j["rule"] = rule.toJson();
    if (lastAdjustment) j["lastAdjustment"] = lastAdjustment->toJson();
    return j;
}

FastDropState FastDropState::fromJson(const Json& j) {
    const Json* adjustment = json::optionalMember(j, "lastAdjustment");
    return {FastDropRule::fromJson(json::member(j, "rule")),
            adjustment ? std::optional(Adjustment::fromJson(*adjustment)) : std::nullopt};
}

FastDropState FastDropState::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, FastDropState{});
}

void FastDropState::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

}  // namespace VelmorandCore
