#include "VelmorandCore/engine/PresenceProfile.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/engine/SettingsHealth.hpp"
#include "VelmorandCore/support/Lists.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/StoredJson.hpp"

namespace VelmorandCore {
namespace {

using Sample = PresenceProfile::Sample;

constexpr double ceilingPercentile = 0.1;

Date laterOf(Date date, const std::optional<Date>& other) { return other && *other > date ? *other : date; }

bool isUsableUnlock(const Sample& sample) { return sample.signal >= PresenceProfile::weakestUnlockSignal; }

void append(std::vector<Sample>& samples, Sample sample, std::size_t limit) {
    if (!sample.at.isFinite() || !std::isfinite(sample.signal)) return;
    samples.push_back(sample);
    keepNewest(samples, limit);
}

// The percentile of the signals (reordered), or nothing when there are too few of them.
std::optional<double> percentileOf(std::vector<double>& signals) {
    if (signals.size() < PresenceProfile::minimumSamples) return std::nullopt;
    const auto nth = signals.begin() + static_cast<std::ptrdiff_t>(percentileIndex(signals.size(), ceilingPercentile));
    std::nth_element(signals.begin(), nth, signals.end());
    return *nth;
}

std::optional<double> weakestSince(const std::vector<Sample>& samples, Date from) {
    std::optional<double> weakest;
    for (const auto& sample : samples) {
        if (sample.at >= from && (!weakest || sample.signal < *weakest)) weakest = sample.signal;
    }
    return weakest;
}

// The percentile, unless a weakest mistaken signal lies strictly below it.
std::optional<double> ceilingOf(std::optional<double> percentile, std::optional<double> weakest) {
    if (!percentile || (weakest && *weakest < *percentile)) return weakest;
    return percentile;
}

}  // namespace

void PresenceProfile::recordUnlock(Date at, double signal) {
    if (!(signal >= weakestUnlockSignal)) return;
    append(unlockSamples, {at, signal, std::nullopt}, unlockSampleLimit);
}

void PresenceProfile::recordMistake(Date at, std::optional<std::uint16_t> lockID, double signal) {
    append(mistakes, {at, signal, lockID}, mistakeLimit);
}

void PresenceProfile::recordWarningMistake(Date at, std::optional<std::uint16_t> lockID, double signal) {
    append(warningMistakes, {at, signal, lockID}, warningMistakeLimit);
}

void PresenceProfile::removeMistakes(std::uint16_t lockID) {
    std::erase_if(mistakes, [&](const Sample& sample) { return sample.lockID == lockID; });
}

bool PresenceProfile::takeBackWarningMistake(std::uint16_t lockID, Date now) {
    const auto newest = std::find_if(warningMistakes.rbegin(), warningMistakes.rend(),
                                     [&](const Sample& sample) { return sample.lockID == lockID; });
    if (newest == warningMistakes.rend()) return false;
    const Date at = newest->at;
    warningMistakes.erase(std::next(newest).base());
    return at >= laterOf(now - warningMistakeWindow, ignoreBefore);
}

Date PresenceProfile::windowStart(Date now) const { return laterOf(now - window, ignoreBefore); }

std::optional<double> PresenceProfile::lockLevelCeiling(Date now) const {
    const Date from = windowStart(now);
    std::vector<double> signals;
    signals.reserve(unlockSamples.size());
    for (const auto& sample : unlockSamples) {
        if (sample.at >= from && isUsableUnlock(sample)) signals.push_back(sample.signal);
    }
    return ceilingOf(percentileOf(signals), weakestSince(mistakes, from));
}

std::optional<double> PresenceProfile::warnLevelCeiling(Date now) const {
    const Date from = windowStart(now);
    std::vector<Sample> counting;
    counting.reserve(unlockSamples.size());
    for (const auto& sample : unlockSamples) {
        if (sample.at >= from && isUsableUnlock(sample)) counting.push_back(sample);
    }
    // Stored oldest first, but a clock change can leave them out of order; equal dates keep theirs.
    const auto byDate = [](const Sample& a, const Sample& b) { return a.at < b.at; };
    if (!std::is_sorted(counting.begin(), counting.end(), byDate))
        std::stable_sort(counting.begin(), counting.end(), byDate);
    const std::size_t first = counting.size() > recentSamples ? counting.size() - recentSamples : 0;
    std::vector<double> signals;
    signals.reserve(counting.size() - first);
    for (std::size_t i = first; i < counting.size(); ++i) signals.push_back(counting[i].signal);

    const Date warningsFrom = laterOf(now - warningMistakeWindow, ignoreBefore);
    return ceilingOf(percentileOf(signals), weakestSince(warningMistakes, warningsFrom));
}

bool PresenceProfile::acceptManualSettings(const Settings& settings, Date now) {
    const auto issues = SettingsHealth::issues(settings, *this, now);
    const bool limited = std::any_of(issues.begin(), issues.end(), [](const SettingsHealth::Issue& issue) {
        return issue.kind != SettingsHealth::Issue::Kind::lockDelayTooShort;
    });
    if (!limited) return false;
    forgetBefore(now);
    return true;
}

void PresenceProfile::forgetBefore(Date date) {
    if (date.isFinite()) ignoreBefore = date;
}

Json PresenceProfile::Sample::toJson() const {
    Json j = Json::object();
    j["at"] = json::date(at, DateForm::secondsSince2001);
    j["signal"] = json::number(signal);
    json::putOptional(j, "lockID", lockID);
    return j;
}

PresenceProfile::Sample PresenceProfile::Sample::fromJson(const Json& j) {
    const Json* lockID = json::optionalMember(j, "lockID");
    return {json::toDate(json::member(j, "at"), DateForm::secondsSince2001), json::readDouble(j, "signal"),
            lockID ? std::optional(json::toInteger<std::uint16_t>(*lockID)) : std::nullopt};
}

Json PresenceProfile::toJson() const {
    Json j = Json::object();
    const auto encode = [](const Sample& sample) { return sample.toJson(); };
    j["unlockSamples"] = json::arrayOf(unlockSamples, encode);
    j["mistakes"] = json::arrayOf(mistakes, encode);
    j["warningMistakes"] = json::arrayOf(warningMistakes, encode);
    json::putOptionalDate(j, "ignoreBefore", ignoreBefore, DateForm::secondsSince2001);
    return j;
}

PresenceProfile PresenceProfile::fromJson(const Json& j) {
    PresenceProfile profile;
    // The caps hold for what is read too: a stored profile cannot grow the lists past them.
    profile.unlockSamples = json::readOptionalArray<Sample>(j, "unlockSamples", Sample::fromJson, unlockSampleLimit);
    profile.mistakes = json::readOptionalArray<Sample>(j, "mistakes", Sample::fromJson, mistakeLimit);
    profile.warningMistakes =
        json::readOptionalArray<Sample>(j, "warningMistakes", Sample::fromJson, warningMistakeLimit);
    profile.ignoreBefore = json::readOptionalDate(j, "ignoreBefore", DateForm::secondsSince2001);
    return profile;
}

PresenceProfile PresenceProfile::load(const KeyValueStore& store, std::string_view key) {
    return loadJson(store, key, PresenceProfile{});
}

void PresenceProfile::save(KeyValueStore& store, std::string_view key) const { saveJson(store, key, *this); }

}  // namespace VelmorandCore
