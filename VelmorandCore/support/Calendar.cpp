#include "VelmorandCore/support/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cmath>

#include "VelmorandCore/support/IcuTime.hpp"

namespace VelmorandCore {

struct Calendar::Engine {
    std::unique_ptr<icu::Calendar> calendar;
};

Calendar::Calendar(std::string_view timeZoneID) : engine_(std::make_unique<Engine>()) {
    UErrorCode status = U_ZERO_ERROR;
    engine_->calendar =
        std::make_unique<icu::GregorianCalendar>(icuTimeZone(timeZoneID).release(), icu::Locale::getRoot(), status);
    // Building a Gregorian calendar fails only when ICU's data is missing, which the build rules out.
    if (U_FAILURE(status)) engine_->calendar.reset();
}

Calendar::Calendar(const Calendar& other) : engine_(std::make_unique<Engine>()) {
    if (other.engine_ && other.engine_->calendar) engine_->calendar.reset(other.engine_->calendar->clone());
}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) *this = Calendar(other);
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::optional<Calendar::Day> Calendar::day(Date date) const {
    const auto time = icuMillis(date);
    if (!time || !engine_ || !engine_->calendar) return std::nullopt;
    icu::Calendar& calendar = *engine_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(*time, status);
    Day day{calendar.get(UCAL_YEAR, status), calendar.get(UCAL_MONTH, status) + 1, calendar.get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

std::optional<Date> Calendar::addingDays(Date date, std::int32_t days) const {
    const auto time = icuMillis(date);
    if (!time || !engine_ || !engine_->calendar) return std::nullopt;
    icu::Calendar& calendar = *engine_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(*time, status);
    calendar.add(UCAL_DATE, days, status);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(result)) return std::nullopt;
    return Date::fromUnix(result / 1000.0);
}

}  // namespace VelmorandCore
