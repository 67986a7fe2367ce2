#include "VelmorandCore/support/FixedDateFormat.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "VelmorandCore/support/IcuTime.hpp"

namespace VelmorandCore {

struct FixedDateFormat::Engine {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

FixedDateFormat::FixedDateFormat(std::string_view pattern, std::string_view timeZoneID)
    : engine_(std::make_unique<Engine>()) {
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(pattern.size(), INT32_MAX));
    UErrorCode status = U_ZERO_ERROR;
    engine_->format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), length)), icu::Locale("en_US_POSIX"), status);
    // Our patterns are fixed texts; a failure means ICU's data is missing, which the build rules out.
    if (U_FAILURE(status)) {
        engine_->format.reset();
        return;
    }
    engine_->format->adoptTimeZone(icuTimeZone(timeZoneID).release());
}

FixedDateFormat::FixedDateFormat(FixedDateFormat&&) noexcept = default;
FixedDateFormat& FixedDateFormat::operator=(FixedDateFormat&&) noexcept = default;
FixedDateFormat::~FixedDateFormat() = default;

std::optional<std::string> FixedDateFormat::text(Date date) const {
    const auto millis = icuMillis(date);
    if (!millis || !engine_ || !engine_->format) return std::nullopt;
    icu::UnicodeString formatted;
    engine_->format->format(*millis, formatted);
    std::string out;
    return formatted.toUTF8String(out);
}

std::optional<Seconds> FixedDateFormat::offsetFromUTC(Date date) const {
    const auto millis = icuMillis(date);
    if (!millis || !engine_ || !engine_->format) return std::nullopt;
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    engine_->format->getTimeZone().getOffset(*millis, false, raw, daylight, status);
    if (U_FAILURE(status)) return std::nullopt;
    return Seconds((static_cast<double>(raw) + daylight) / 1000.0);
}

}  // namespace VelmorandCore
