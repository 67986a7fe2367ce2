#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// What the app has learned about the signal while its user is really at the computer, and
// about the signals at which the user said a lock or a warning was a mistake.
struct PresenceProfile {
    struct Sample {
        Date at;
        double signal = 0;                    // smoothed, dBm
        std::optional<std::uint16_t> lockID;  // absent for unlock samples

        bool operator==(const Sample&) const = default;

        Json toJson() const;
        static Sample fromJson(const Json& value);
    };

    static constexpr Seconds unlockSpan{60};           // after an unlock, that the caller records
    static constexpr std::size_t minimumSamples = 12;  // unlock samples before a percentile is taken
    static constexpr Seconds window = fourteenDays;    // after which samples stop counting
    static constexpr double weakestUnlockSignal = -80;
    static constexpr std::size_t recentSamples = 120;  // newest unlock samples behind the usual signal
    static constexpr Seconds warningMistakeWindow = oneDay;

    static constexpr std::size_t unlockSampleLimit = 600;
    static constexpr std::size_t mistakeLimit = 50;
    static constexpr std::size_t warningMistakeLimit = 20;

    std::vector<Sample> unlockSamples;    // oldest first
    std::vector<Sample> mistakes;         // oldest first
    std::vector<Sample> warningMistakes;  // oldest first
    std::optional<Date> ignoreBefore;

    // A sample with a non-finite date or signal is ignored: it could never be stored, and
    // every later save of the profile would fail with it.
    void recordUnlock(Date at, double signal);
    void recordMistake(Date at, std::optional<std::uint16_t> lockID, double signal);
    void recordWarningMistake(Date at, std::optional<std::uint16_t> lockID, double signal);
    void removeMistakes(std::uint16_t lockID);
    // Removes the newest warning mistake of the lock; true when it still counted at `now`.
    bool takeBackWarningMistake(std::uint16_t lockID, Date now);

    Date windowStart(Date now) const;
    // The 10th-percentile signal at the computer over the window, or the weakest counting
    // mistake when that is lower.
    std::optional<double> lockLevelCeiling(Date now) const;
    // The usual signal: the same percentile over the newest samples, or the weakest
    // warning mistake of the last day when that is lower.
    std::optional<double> warnLevelCeiling(Date now) const;

    // Starts afresh when the user's own settings break the learned limits; true when it did.
    bool acceptManualSettings(const Settings& settings, Date now);
    void forgetBefore(Date date);  // a non-finite date is ignored

    bool operator==(const PresenceProfile&) const = default;

    Json toJson() const;
    static PresenceProfile fromJson(const Json& value);

    static PresenceProfile load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;
};

}  // namespace VelmorandCore
