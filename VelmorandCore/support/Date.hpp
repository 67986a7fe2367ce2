#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// A wall-clock instant: seconds since 2001-01-01 00:00:00 UTC, as the stored formats count.
// Converted to and from Unix time only at the edges.
struct Date {
    static constexpr double unixEpochOffset = 978307200.0;  // 1970-01-01 in this count

    double secondsSince2001 = 0;

    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixEpochOffset}; }
    constexpr double unixSeconds() const { return secondsSince2001 + unixEpochOffset; }
    bool isFinite() const;

    constexpr Date operator+(Seconds span) const { return Date{secondsSince2001 + span.count()}; }
    constexpr Date operator-(Seconds span) const { return Date{secondsSince2001 - span.count()}; }
    constexpr Seconds operator-(Date other) const { return Seconds(secondsSince2001 - other.secondsSince2001); }
    constexpr bool operator==(const Date&) const = default;
    constexpr auto operator<=>(const Date&) const = default;
};

// "2026-03-01T08:15:30Z": UTC, whole seconds (a fraction is cut off). Nothing for a
// date that is not finite or lies outside years 1 to 9999.
std::optional<std::string> iso8601Text(Date date);

// Reads exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM"/"-HH:MM".
// A fraction of a second is refused, and so is an instant outside years 1 to 9999 in UTC
// (an offset can carry one there): every date that reads writes back.
std::optional<Date> parseIso8601(std::string_view text);

}  // namespace VelmorandCore
