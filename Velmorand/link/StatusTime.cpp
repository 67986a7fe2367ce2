#include "Velmorand/link/StatusTime.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace Velmorand {

namespace {

// kNone as the date style gives the time alone.
StatusTimeFormatter formatterFor(icu::DateFormat::EStyle style, const icu::Locale& locale, icu::TimeZone* zone,
                                 icu::DateFormat::EStyle dateStyle = icu::DateFormat::kNone) {
    std::shared_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(dateStyle, style, locale));
    if (format && zone)
        format->adoptTimeZone(zone);
    else
        delete zone;
    return [format](VelmorandCore::Date date) {
        if (!format) return std::string();
        icu::UnicodeString text;
        format->format(date.unixSeconds() * 1000.0, text);
        std::string utf8;
        return text.toUTF8String(utf8);
    };
}

StatusTimeFormatter zonedFormatter(icu::DateFormat::EStyle style, const std::string& locale, const std::string& zone,
                                   icu::DateFormat::EStyle dateStyle = icu::DateFormat::kNone) {
    return formatterFor(style, icu::Locale(locale.c_str()),
                        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), dateStyle);
}

}  // namespace

StatusTimeFormatter mediumTimeFormatter(const std::string& locale, const std::string& zone) {
    return zonedFormatter(icu::DateFormat::kMedium, locale, zone);
}

StatusTimeFormatter shortTimeFormatter(const std::string& locale, const std::string& zone) {
    return zonedFormatter(icu::DateFormat::kShort, locale, zone);
}

StatusTimeFormatter userTimeFormatter() {
    return formatterFor(icu::DateFormat::kMedium, icu::Locale::getDefault(), nullptr);
}

StatusTimeFormatter dateTimeFormatter(const std::string& locale, const std::string& zone) {
    return zonedFormatter(icu::DateFormat::kShort, locale, zone, icu::DateFormat::kMedium);
}

}  // namespace Velmorand
