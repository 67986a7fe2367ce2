#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Dates as a fixed ICU pattern in the POSIX locale (Gregorian, ASCII digits) and one IANA
// time zone: text that must read the same whatever the user's locale, such as report files.
class FixedDateFormat {
public:
    // A zone ICU does not know counts as UTC.
    FixedDateFormat(std::string_view pattern, std::string_view timeZoneID);
    FixedDateFormat(FixedDateFormat&&) noexcept;
    FixedDateFormat& operator=(FixedDateFormat&&) noexcept;
    ~FixedDateFormat();

    // Fields are cut, not rounded: 12:03:22.9 is 12:03:22. Nothing for a date the calendar
    // cannot place (not finite, or millions of years away).
    std::optional<std::string> text(Date date) const;
    // How far the zone's clock is ahead of UTC at that date, daylight saving included.
    std::optional<Seconds> offsetFromUTC(Date date) const;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace VelmorandCore
