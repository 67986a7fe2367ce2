#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/support/Calendar.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// When the usage figures mean enough to be shown.
namespace UsageThreshold {
inline constexpr std::int64_t minimumLocks = 3;
inline constexpr Seconds activeDaySeconds{3600};  // watched that long, a day counts for the daily average
inline constexpr std::int64_t minimumActiveDays = 3;
inline constexpr double minimumPerDay = 3.0;
inline constexpr std::int64_t minimumHours = 10;
inline constexpr std::int64_t minimumAnswers = 5;
inline constexpr std::int64_t percentFromAnswers = 11;  // from this many answers the texts give a percentage
}  // namespace UsageThreshold

// How the app has been used, per calendar day and in total ("usage-stats.json"). Every
// count saturates and the watched time stays finite, so a tampered file gives capped
// figures and can always be saved again.
struct UsageStats {
    struct Day {
        std::int64_t autoLocks = 0;
        std::int64_t mistakes = 0;   // answers saying a lock was a mistake
        std::int64_t confirmed = 0;  // answers saying a lock was right
        Seconds watchedSeconds{0};

        // Keys "autoLocks", "mistakes", "confirmed" (integers) and "watchedSeconds", all required.
        Json toJson() const;
        static Day fromJson(const Json& value);  // throws DecodeError

        bool operator==(const Day&) const = default;
    };

    static constexpr std::int32_t keptDays = 90;

    std::map<std::string, Day> days;  // by day key; a day not here counts as all zeros
    Day total;                        // since the statistics began; never pruned

    // Each counts into the total and the date's day, then prunes.
    void recordAutoLock(Date date, const Calendar& calendar);
    void recordAnswer(bool confirmed, Date date, const Calendar& calendar);
    // Only a finite time above zero counts; anything else changes nothing and does not prune.
    void recordWatched(Seconds watched, Date date, const Calendar& calendar);

    // Once more than 90 days are stored, drops every day up to and including the one 90
    // calendar days before `now`.
    void prune(Date now, const Calendar& calendar);

    // "2025-03-07": year, month and day in the calendar's zone; a date the calendar cannot
    // place gives "0000-00-00".
    static std::string dayKey(Date date, const Calendar& calendar);

    UsageSummary summary() const;
    std::int64_t netLocks() const;  // automatic locks less mistakes, at least 0

    // Keys "days" (an object of day objects by day key) and "total", both required.
    Json toJson() const;
    static UsageStats fromJson(const Json& value);  // throws DecodeError

    bool operator==(const UsageStats&) const = default;
};

}  // namespace VelmorandCore
