#include "VelmorandCore/support/Date.hpp"

#include <cmath>
#include <cstdint>

#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

constexpr bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

constexpr std::int64_t minUnixSeconds = daysFromCivil(1, 1, 1) * 86400;
constexpr std::int64_t maxUnixSeconds = daysFromCivil(9999, 12, 31) * 86400 + 86399;

}  // namespace

bool Date::isFinite() const { return std::isfinite(secondsSince2001); }

std::optional<std::string> iso8601Text(Date date) {
    if (!date.isFinite()) return std::nullopt;
    const double unixTime = std::floor(date.unixSeconds());
    if (unixTime < static_cast<double>(minUnixSeconds) || unixTime > static_cast<double>(maxUnixSeconds))
        return std::nullopt;
    const auto seconds = saturatingCast<std::int64_t>(unixTime);
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const Civil c = civilFromDays(days);
    std::string text;
    text.reserve(20);
    const auto put = [&text](std::int64_t value, int width, char after) {
        std::string digits(static_cast<std::size_t>(width), '0');
        for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
            digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        text += digits;
        if (after) text += after;
    };
    put(c.year, 4, '-');
    put(c.month, 2, '-');
    put(c.day, 2, 'T');
    put(rest / 3600, 2, ':');
    put(rest / 60 % 60, 2, ':');
    put(rest % 60, 2, 'Z');
    return text;
}

std::optional<Date> parseIso8601(std::string_view text) {
    if (text.size() < 20) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    std::int64_t offset = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto oh = digits(zone, 1, 2);
        const auto om = digits(zone, 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        offset = (zone[0] == '+' ? 1 : -1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    const std::int64_t unixTime =
        daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
    // An offset can carry the instant past the years iso8601Text writes; such a date would
    // load and then save as nothing.
    if (unixTime < minUnixSeconds || unixTime > maxUnixSeconds) return std::nullopt;
    return Date::fromUnix(static_cast<double>(unixTime));
}

}  // namespace VelmorandCore
