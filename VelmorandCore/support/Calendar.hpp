#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// The Gregorian calendar in one IANA time zone: where the user's days begin and end. The
// app passes the zone it runs in; the core reads neither a clock nor a setting.
class Calendar {
public:
    struct Day {
        std::int32_t year = 0;   // of the era, as the calendar counts it
        std::int32_t month = 0;  // 1 to 12
        std::int32_t day = 0;    // of the month
        bool operator==(const Day&) const = default;
    };

    // A zone ICU does not know counts as UTC.
    explicit Calendar(std::string_view timeZoneID);
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    // The calendar day of the date in this zone; nothing for a date the calendar cannot place
    // (not finite, or millions of years away).
    std::optional<Day> day(Date date) const;
    // The same wall-clock time `days` calendar days later (earlier when negative), so a day
    // across a daylight-saving change is not 86,400 s; nothing when it cannot be placed.
    std::optional<Date> addingDays(Date date, std::int32_t days) const;

private:
    struct Engine;
    // ICU computes fields by setting the time on this object, so even the const operations
    // use it; the answers depend on the arguments alone.
    std::unique_ptr<Engine> engine_;
};

}  // namespace VelmorandCore
