#include "VelmorandCore/support/Numbers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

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
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, and no hexadecimal form in general mode.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // strtod gives +-HUGE_VAL on overflow and a tiny or zero value on underflow.
        const auto exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace VelmorandCore
