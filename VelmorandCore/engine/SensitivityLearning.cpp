#include "VelmorandCore/engine/SensitivityLearning.hpp"
#include "VelmorandCore/support/Lists.hpp"
#include "VelmorandCore/support/StoredJson.hpp"

#include <algorithm>
#include <cmath>

namespace VelmorandCore {
namespace {

constexpr DateForm dates = DateForm::secondsSince2001;

bool isFinite(const Settings& s) {
    return std::isfinite(s.nearThreshold) && std::isfinite(s.farThreshold) && std::isfinite(s.armDelay) &&
           std::isfinite(s.farDelay) && std::isfinite(s.reconnectWait) && std::isfinite(s.unlockGrace);
}

}  // namespace

void SensitivityLearning::record(std::uint16_t lockID, Date at, LockVerdict verdict) {
    // A date that is not finite could never be saved again, and every later save would fail.
    if (!at.isFinite()) return;
    const bool known =
        std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.lockID == lockID && e.at == at; });
    if (known) return;
    entries.push_back({lockID, at, verdict});
    keepNewest(entries, maxEntries);
}

std::optional<Settings> SensitivityLearning::evaluate(const Settings& s, Date now) {
    // Every branch below stores `now`; a date that is not finite could never be saved again.
    if (!now.isFinite()) return std::nullopt;
    if (lastNudge && !(lastNudge->after == s)) {
        lastNudge.reset();
        baseline = now;
        return std::nullopt;
    }
    if (pausedUntil && now < *pausedUntil) return std::nullopt;
    if (lastNudgeAt && now - *lastNudgeAt < nudgeSpacing) return std::nullopt;

    const Date windowStart = baseline ? std::max(now - answerWindow, *baseline) : now - answerWindow;
    int wrong = 0;
    int right = 0;
    for (const auto& entry : entries) {
        if (entry.at >= windowStart && entry.at <= now) {
            (entry.verdict == LockVerdict::mistake ? wrong : right) += 1;
        }
    }
    if (wrong < minimumWrongAnswers || right >= wrong) return std::nullopt;

    const double lockLevel = std::max(s.farThreshold - step, lowestLockLevel);
    if (!(s.farThreshold > lockLevel)) return std::nullopt;
    const Settings after = s.withLockLevel(lockLevel);
    if (!(after.nearThreshold > after.farThreshold)) return std::nullopt;
    for (double delay : {s.armDelay, s.farDelay, s.reconnectWait, s.unlockGrace}) {
        if (!(delay >= 0)) return std::nullopt;
    }
    // The nudge keeps `s` as its before: a value that is not finite would make every later save fail.
    if (!isFinite(s)) return std::nullopt;
    lastNudge = Nudge{now, s, after, Nudge::Reason::feedback, std::nullopt};
    lastNudgeAt = now;
    baseline = now;
    return after;
}

void SensitivityLearning::noteNudge(const Settings& before, const Settings& after, Date at,
                                    std::optional<Nudge::Reason> reason, std::optional<std::uint16_t> retractsLockID) {
    // Non-finite values would make the state unsavable from here on.
    if (!at.isFinite() || !isFinite(before) || !isFinite(after)) return;
    lastNudge = Nudge{at, before, after, reason, retractsLockID};
    baseline = at;
}

void SensitivityLearning::forgetNudge(Date at) {
    lastNudge.reset();
    if (at.isFinite()) baseline = at;
}

std::optional<SensitivityLearning::Nudge> SensitivityLearning::activeNudge(const Settings& settings, Date now) const {
    if (lastNudge && lastNudge->after == settings && now - lastNudge->at < nudgeSpacing) return lastNudge;
    return std::nullopt;
}

std::optional<Settings> SensitivityLearning::undoNudge(const Settings& settings, Date now) {
    const auto active = activeNudge(settings, now);
    if (!active || !now.isFinite()) return std::nullopt;
    lastNudge.reset();
    baseline = now;
    pausedUntil = now + undoPause;
    return active->before;
}

SensitivityLearning SensitivityLearning::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, SensitivityLearning{});
}

void SensitivityLearning::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

Json SensitivityLearning::Entry::toJson() const {
    Json j = Json::object();
    j["lockID"] = lockID;
    j["at"] = json::date(at, dates);
    j["verdict"] = json::enumeration(verdict);
    return j;
}

SensitivityLearning::Entry SensitivityLearning::Entry::fromJson(const Json& j) {
    return {json::readInteger<std::uint16_t>(j, "lockID"), json::toDate(json::member(j, "at"), dates),
            json::toEnumeration<LockVerdict>(json::member(j, "verdict"))};
}

Json SensitivityLearning::Nudge::toJson() const {
    Json j = Json::object();
    j["at"] = json::date(at, dates);
    j["before"] = before.toJson();
    j["after"] = after.toJson();
    if (reason) j["reason"] = json::enumeration(*reason);
    if (retractsLockID) j["retractsLockID"] = *retractsLockID;
    return j;
}

SensitivityLearning::Nudge SensitivityLearning::Nudge::fromJson(const Json& j) {
    Nudge nudge{json::toDate(json::member(j, "at"), dates), Settings::fromJson(json::member(j, "before")),
                Settings::fromJson(json::member(j, "after"))};
    if (const Json* reason = json::optionalMember(j, "reason")) nudge.reason = json::toEnumeration<Reason>(*reason);
    if (const Json* id = json::optionalMember(j, "retractsLockID"))
        nudge.retractsLockID = json::toInteger<std::uint16_t>(*id);
    return nudge;
}

Json SensitivityLearning::toJson() const {
    Json j = Json::object();
    j["entries"] = json::arrayOf(entries, [](const Entry& entry) { return entry.toJson(); });
    json::putOptionalDate(j, "baseline", baseline, dates);
    json::putOptionalDate(j, "lastNudgeAt", lastNudgeAt, dates);
    if (lastNudge) j["lastNudge"] = lastNudge->toJson();
    json::putOptionalDate(j, "pausedUntil", pausedUntil, dates);
    return j;
}

SensitivityLearning SensitivityLearning::fromJson(const Json& j) {
    SensitivityLearning learning;
    learning.entries = json::readArray<Entry>(j, "entries", Entry::fromJson, maxEntries);
    learning.baseline = json::readOptionalDate(j, "baseline", dates);
    learning.lastNudgeAt = json::readOptionalDate(j, "lastNudgeAt", dates);
    if (const Json* nudge = json::optionalMember(j, "lastNudge")) learning.lastNudge = Nudge::fromJson(*nudge);
    learning.pausedUntil = json::readOptionalDate(j, "pausedUntil", dates);
    return learning;
}

}  // namespace VelmorandCore
