/*
 * Turns two readings of the desktop's screen-lock setting into a ScreenLockSetting: the lock
 * tool's status output, or the screen saver's password values. The text is lower-cased through ICU
 * and searched for fixed phrases. The first phrase found decides, and a delay is parsed from the
 * run of number characters that follows it. Text that matches no phrase, or a delay that will not
 * parse, gives unknown.
 */
#include "VelmorandCore/reports/ScreenLockSetting.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <climits>
#include <string>

#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore {
namespace {

// Lower-cases with the root locale so the phrase searches ignore case. Text too long for ICU
// becomes empty and so reads as unknown.
std::string lowerCased(std::string_view text) {
    // ICU indexes with 32 bits; a status text is a line or two.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

// This accepts any Unicode number character, not just ASCII digits, so the run can hold symbols
// that from_chars rejects below.
bool isNumeric(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }

}  // namespace

ScreenLockSetting ScreenLockSetting::fromStatusText(std::string_view text) {
    const std::string lower = lowerCased(text);
    if (lower.find("screenlock is off") != std::string::npos) return off();
    // The "immediate" wording is tested before the general phrase, whose number run would
    // otherwise be empty.
    if (lower.find("delay is immediate") != std::string::npos) return immediately();
    constexpr std::string_view phrase = "delay is ";
    const std::size_t at = lower.find(phrase);
    if (at == std::string::npos) return unknown();
    // Example: "Delay is 300 seconds" lower-cases to "delay is 300 seconds", giving the run "300"
    // and so delay(300). A leading '-' is not a number, so the run is empty.
    const std::string_view run = leadingScalars(std::string_view(lower).substr(at + phrase.size()), isNumeric);
    if (run.empty()) return unknown();
    // Only ASCII digits read: "5½" or "٥" is no delay this parser trusts.
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), seconds);
    // Overflow, or a run that from_chars does not consume in full, gives unknown.
    if (error != std::errc() || end != run.data() + run.size()) return unknown();
    return seconds == 0 ? immediately() : delay(seconds);
}

ScreenLockSetting ScreenLockSetting::fromDefaults(std::optional<std::int64_t> askForPassword,
                                                  std::optional<std::int64_t> askForPasswordDelay) {
    if (!askForPassword) return unknown();
    // A zero password value means off, whatever the delay, so a missing delay matters only when
    // the password is required.
    if (*askForPassword == 0) return off();
    if (!askForPasswordDelay) return unknown();
    return *askForPasswordDelay == 0 ? immediately() : delay(*askForPasswordDelay);
}

}  // namespace VelmorandCore
