#include "VelmorandCore/reports/LockSuggestion.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "VelmorandCore/reports/Replay.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

constexpr std::size_t minimumReadings = 20;
constexpr Seconds minimumSpan{20};
constexpr Seconds nearSpan{20};  // the near level comes from the last 20 s
constexpr std::size_t minimumNearReadings = 8;
constexpr double nearPercentile = 0.1;
constexpr double nearTheWeakest = 3;  // dB above the weakest that still count as near it
constexpr double watchCeiling = -40;  // dBm; no watch level is proposed or tried above it
// The weakest reading a Bluetooth LE radio reports: no lock level below it is worth a replay.
constexpr double weakestRadioReading = -127;

struct Reading {
    Uptime time;
    double smoothed;
    std::optional<Phase> phase;
};

// The records that are readings with a finite time and smoothed value; anything else could
// not be ordered or compared.
std::vector<Reading> readingsOf(std::span<const DebugLogRecord> records) {
    std::vector<Reading> readings;
    readings.reserve(records.size());
    for (const auto& record : records) {
        if (record.kind != DebugLogRecord::Kind::rssi || !record.smoothed) continue;
        if (!std::isfinite(*record.smoothed) || !std::isfinite(uptimeSeconds(record.time))) continue;
        readings.push_back({record.time, *record.smoothed, record.phase});
    }
    return readings;
}

// The 10th percentile of the readings of the last 20 s; none with fewer than 8 of them.
std::optional<double> nearLevel(const std::vector<Reading>& readings) {
    const Uptime from = readings.back().time - nearSpan;
    std::vector<double> values;
    for (const auto& reading : readings) {
        if (reading.time >= from) values.push_back(reading.smoothed);
    }
    if (values.size() < minimumNearReadings) return std::nullopt;
    std::sort(values.begin(), values.end());
    return percentileOfSorted(values, nearPercentile);
}

// Whole numbers get ".0", so that every number reads as a decimal one.
std::string decimal(double value) {
    std::string text = formatShortest(value);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

bool LockSuggestion::wouldHaveLocked(std::span<const DebugLogRecord> records, const Settings& settings) {
    if (!settings.isValid()) return false;
    // The suggestion's replay: the standard rules, no adaptive level, no warning minimum, no
    // warn level, gaps filled each second and each record's own idle time.
    const Replay::Options options{
        .settings = settings,
        .fastDrop = FastDropRule::standard(),
        .idleLock = IdleLockRule::standard(),
        .adaptiveLevel = std::nullopt,
        .warningMinimum = Seconds(0),
        .warningsSent = true,
        .tickInterval = Seconds(1),
        .warningLevel = std::nullopt,
        .idleAt = nullptr,
    };
    return Replay::firstLock(records, options).has_value();
}

LockSuggestion::LockSuggestion(std::span<const DebugLogRecord> records, const Settings& settings) {
    const std::vector<Reading> readings = readingsOf(records);
    if (readings.size() < minimumReadings || readings.back().time - readings.front().time < minimumSpan) {
        value = NotEnoughData{};
        return;
    }

    // The weakest reading, the earliest on ties.
    const Reading weakest = *std::min_element(
        readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.smoothed < b.smoothed; });
    const double m = weakest.smoothed;

    const std::optional<double> near = nearLevel(readings);
    if (!near) {
        value = NotEnoughData{};
        return;
    }
    const double p = *near;

    const bool watchedNearTheWeakest = std::any_of(readings.begin(), readings.end(), [m](const Reading& reading) {
        return reading.smoothed <= m + nearTheWeakest && (!reading.phase || *reading.phase == Phase::armed);
    });
    if (!watchedNearTheWeakest) {
        // Every reading near the weakest has a phase here, the weakest included.
        const Phase phase = weakest.phase.value_or(Phase::disarmed);
        if (phase == Phase::disarmed && settings.nearThreshold > p - watchMargin) {
            value = WatchLevelTooHigh{p, p - watchMargin, std::min(std::floor(p - lockMargin), settings.farThreshold)};
        } else {
            value = NotWatching{phase};
        }
        return;
    }

    if (wouldHaveLocked(records, settings)) {
        value = WouldHaveLocked{};
        return;
    }

    // Lock levels one dB apart, upwards from just above the current one. None below the
    // weakest reading a radio gives, and none at or above the watch ceiling, where no watch
    // level can lie above it.
    const double highest = std::floor(p - lockMargin);
    const double guard = std::min(p - watchMargin, settings.nearThreshold);
    if (!std::isnan(settings.farThreshold)) {
        const double first = std::max(settings.farThreshold + 1, weakestRadioReading);
        for (double step = 0;; step += 1) {
            const double candidate = first + step;
            if (!(candidate <= highest) || candidate >= watchCeiling) break;
            Settings tried = settings;
            tried.farThreshold = candidate;
            tried.nearThreshold = std::min(std::max(candidate + watchGap, guard), watchCeiling);
            if (!wouldHaveLocked(records, tried)) continue;
            const double to = std::min(highest, candidate + 1);
            value = Raise{to, std::min(std::max(to + watchGap, guard), watchCeiling), m};
            return;
        }
    }
    value = NoSeparation{m, p};
}

std::string LockSuggestion::text() const {
    struct Writer {
        std::string operator()(const NotWatching& c) const {
            return "notWatching(VelmorandCore.Phase." + std::string(toText(c.phase)) + ")";
        }
        std::string operator()(const WatchLevelTooHigh& c) const {
            return "watchLevelTooHigh(near: " + decimal(c.near) + ", watch: " + decimal(c.watch) +
                   ", lock: " + decimal(c.lock) + ")";
        }
        std::string operator()(const Raise& c) const {
            return "raise(to: " + decimal(c.to) + ", watch: " + decimal(c.watch) + ", weakest: " + decimal(c.weakest) +
                   ")";
        }
        std::string operator()(const NoSeparation& c) const {
            return "noSeparation(weakest: " + decimal(c.weakest) + ", near: " + decimal(c.near) + ")";
        }
        std::string operator()(const NotEnoughData&) const { return "notEnoughData"; }
        std::string operator()(const WouldHaveLocked&) const { return "wouldHaveLocked"; }
    };
    return std::visit(Writer{}, value);
}

}  // namespace VelmorandCore
