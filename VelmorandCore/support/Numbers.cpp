#include "VelmorandCore/support/Numbers.hpp"

#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace VelmorandCore {

std::size_t percentileIndex(std::size_t count, double p) {
    if (count == 0) return 0;
    const double raw = roundHalfAway(static_cast<double>(count - 1) * p);
    const auto index = saturatingCast<std::int64_t>(raw);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count - 1)));
}

double percentileOfSorted(std::span<const double> ascending, double p) {
    return ascending[percentileIndex(ascending.size(), p)];
}

std::string formatShortest(double value) {
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc{}) return {};
    return std::string(buffer.data(), end);
}

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    decimals = std::max(decimals, 0);
    // Room for a sign, the 309 digits of the largest double, the point and the decimals.
    std::string text(static_cast<std::size_t>(decimals) + 312, '\0');
    // libstdc++ writes every digit exactly, as printf does, however many are asked for.
    auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return {};
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

std::string formatNumber(int decimals, double value) {
    // Every double ends within 1074 decimals (2^-1074 is the smallest), and the zeros past
    // its end are removed anyway: no need to write them out.
    constexpr int lastDecimal = 1074;
    std::string text = formatFixed(value, std::min(decimals, lastDecimal));
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") return "0";
    return text;
}

namespace {

// A short plain decimal ("-66.8", "3600.013"): at most 15 digits, so the digits form an exact
// integer and the divisor an exact power of ten, and one division (rounded correctly, as
// strtod rounds) gives strtod's value. Nothing for any other text.
std::optional<double> shortDecimal(std::string_view text) {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::ptrdiff_t maxDigits = 15;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Past 19 digits the sum wraps, but so many digits are refused anyway.
    std::uint64_t digits = 0;
    const auto readDigits = [&] {
        const char* const first = p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        return p - first;
    };
    std::ptrdiff_t count = readDigits();
    std::ptrdiff_t decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        decimals = readDigits();
        count += decimals;
    }
    if (p != end || count == 0 || count > maxDigits) return std::nullopt;
    const double value = static_cast<double>(digits) / powersOfTen[decimals];
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    if (const auto value = shortDecimal(text)) return value;
    // Longer decimal numbers take from_chars, which rounds exactly as strtod does and needs no
    // copy. Every other form (a "+", hexadecimal, the words, overflow and underflow, anything
    // that does not read) is left to strtod itself.
    if (!text.empty()) {
        const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
        if ((first >= '0' && first <= '9') || first == '.') {
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc{} && end == text.data() + text.size()) return value;
        }
    }
    // strtod would skip leading white space; the whole text must be the number.
    if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    // strtod_l itself, so that every form it reads (hexadecimal too) reads the same, and
    // overflow and underflow give its results. The C locale keeps the point a point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!cLocale) return std::nullopt;
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale);
    // A NUL inside the text also stops the reading short of its end.
    if (end != terminated.c_str() + terminated.size()) return std::nullopt;
    return value;
}

}  // namespace VelmorandCore
