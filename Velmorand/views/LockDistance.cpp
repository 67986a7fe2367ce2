/*
 * Converts between the lock-distance slider and the engine's thresholds, and writes the phrases
 * shown with it. The slider mirrors the lock level around the sum of its ends, so `sliderPosition`
 * and `lockLevelAt` undo each other apart from rounding. Dates are formatted with ICU in a given
 * locale and time zone, and each part falls back to empty text when ICU fails.
 */
#include "Velmorand/views/LockDistance.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "VelmorandCore/support/Calendar.hpp"
#include "VelmorandCore/support/IcuTime.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand::LockDistance {

using VelmorandCore::Date;
using VelmorandCore::Settings;

// Position = −150 − farThreshold. A lock level of −60 gives −90, the left end, and a lock level of
// −90 gives −60.
double sliderPosition(const Settings& settings) { return closeEnd + farEnd - settings.farThreshold; }

// This is the same mirror as `sliderPosition`, followed by rounding. Position −72.5 gives −77.5,
// which rounds away from zero to −78.
double lockLevelAt(double position) { return VelmorandCore::roundHalfAway(closeEnd + farEnd - position); }

Settings withLockLevel(const Settings& settings, double lockLevel) {
    Settings changed = settings;
    // Example: with the watch level at −50 and the lock level at −70, a new lock level of −85
    // keeps the 20 dBm gap and gives −65. A new lock level of −55 would give −35, which is capped
    // at −40.
    changed.nearThreshold = std::min(settings.nearThreshold - settings.farThreshold + lockLevel, highestWatchLevel);
    changed.farThreshold = lockLevel;
    return changed;
}

Units localeUnits() { return VelmorandCore::DistanceEstimate::usesMetric() ? Units::metres : Units::feet; }

std::string distancePhrase(double level, Units units) {
    // The root locale's rules, so that no locale's own casing (a Turkish dotted i) changes the unit.
    auto text = icu::UnicodeString::fromUTF8(VelmorandCore::DistanceEstimate::sliderText(units, level));
    std::string lower;
    return text.toLower(icu::Locale::getRoot()).toUTF8String(lower);
}

std::string sliderCaption(const Settings& settings, Units units) {
    const auto distance = VelmorandCore::DistanceEstimate::sliderText(units, settings.farThreshold);
    // The caption is worded from the stored lock level, not from a slider position.
    return VelmorandCore::localizedFormat("%@ away. A rough guide: walls and pockets make it less.", {distance});
}

namespace {

std::string formatted(icu::DateFormat* format, double millis) {
    // A null format, which a failed ICU create can leave, gives empty text.
    if (!format) return {};
    icu::UnicodeString text;
    format->format(millis, text);
    std::string utf8;
    return text.toUTF8String(utf8);
}

}  // namespace

std::string whenPhrase(Date date, Date now, const TimeWording& wording) {
    const auto millis = VelmorandCore::icuMillis(date);
    // A date that ICU cannot represent gives an empty phrase.
    if (!millis) return {};
    const icu::Locale locale(wording.locale.c_str());
    std::unique_ptr<icu::DateFormat> timeFormat(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    // `adoptTimeZone` takes ownership of the released zone object.
    if (timeFormat) timeFormat->adoptTimeZone(VelmorandCore::icuTimeZone(wording.timeZone).release());
    const std::string time = formatted(timeFormat.get(), *millis);

    const VelmorandCore::Calendar calendar(wording.timeZone);
    const auto day = calendar.day(date);
    // Both dates are turned into days in the wording's time zone. When the date's day cannot be
    // found, the phrase falls through to the longer form with a day.
    if (day && day == calendar.day(now)) return VelmorandCore::localizedFormat("At %@", {time});

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::string dayText;
    if (U_SUCCESS(status)) {
        // The generator orders the abbreviated month and day as the locale does, such as "Nov 2"
        // in US English.
        const auto pattern = patterns->getBestPattern(icu::UnicodeString("MMMd"), status);
        icu::SimpleDateFormat dayFormat(pattern, locale, status);
        if (U_SUCCESS(status)) {
            dayFormat.adoptTimeZone(VelmorandCore::icuTimeZone(wording.timeZone).release());
            dayText = formatted(&dayFormat, *millis);
        }
    }
    // If the generator or the formatter fails, `dayText` stays empty, but the phrase still carries
    // the time.
    return VelmorandCore::localizedFormat("On %@ at %@", {dayText, time});
}

}  // namespace Velmorand::LockDistance
