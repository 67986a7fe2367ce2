#pragma once

#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// ICU's own bounds on a calendar's time (about 5.8 million years either way); past them a
// lenient calendar would silently move the date.
inline constexpr double icuFurthestMillis = 184303902528000000.0;

// The date as ICU counts it, in milliseconds since 1970; nothing for a date that is not
// finite or lies beyond what ICU's calendars can place.
inline std::optional<double> icuMillis(Date date) {
    const double ms = date.unixSeconds() * 1000.0;
    if (!std::isfinite(ms) || std::fabs(ms) > icuFurthestMillis) return std::nullopt;
    return ms;
}

// The IANA zone; one ICU does not know has no offset, as UTC.
std::unique_ptr<icu::TimeZone> icuTimeZone(std::string_view timeZoneID);

}  // namespace VelmorandCore
