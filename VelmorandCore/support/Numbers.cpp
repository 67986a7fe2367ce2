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
    decimals = std::clamp(decimals, 0, 20);
    // 1e308 with 20 decimals needs about 330 characters.
    std::array<char, 400> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return {};
    return std::string(buffer.data(), end);
}

std::optional<double> parseDouble(std::string_view text) {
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
