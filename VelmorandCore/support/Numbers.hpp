#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace VelmorandCore {

// Halves go away from zero: 2.5 -> 3, -2.5 -> -3.
inline double roundHalfAway(double value) { return std::round(value); }

// The one double-to-integer conversion: saturates at the type's bounds, NaN gives 0.
// A plain cast of an out-of-range double is undefined behaviour.
template <std::integral Int>
constexpr Int saturatingCast(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    // max() of a 64-bit type is not representable; 2^63 (or 2^64) is the first value past it.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (value <= lo) return std::numeric_limits<Int>::min();
    if (value >= hiExclusive) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Rounded (halves away from zero), then saturated.
template <std::integral Int>
constexpr Int roundedInt(double value) {
    return saturatingCast<Int>(std::round(value));
}

// Whole-number arithmetic that stops at the type's bounds: counters read from a file may
// hold any value, and signed overflow is undefined behaviour.
template <std::integral Int>
constexpr Int saturatingAdd(Int a, Int b) {
    Int sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

template <std::integral Int>
constexpr Int saturatingSubtract(Int a, Int b) {
    Int difference{};
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

// Index round((n - 1) * p) of an ascending list of n elements; n must be at least 1.
std::size_t percentileIndex(std::size_t count, double p);

// The element at percentileIndex of an ascending, non-empty list.
double percentileOfSorted(std::span<const double> ascending, double p);

// Locale-independent number text. Qt sets the process locale, so printf and iostreams
// would write a decimal comma into stored and sent text.
std::string formatShortest(double value);  // shortest text that reads back exactly
// As printf "%.*f" in the C locale, for any number of decimals; a negative number counts as 0.
std::string formatFixed(double value, int decimals);
// As formatFixed, then trailing zeros of the fraction removed, and "-0" written as "0".
std::string formatNumber(int decimals, double value);

// Reads a whole text as strtod does in the POSIX locale: optional sign, decimal digits
// with "." as the point and an optional exponent, the hexadecimal form, or the words for
// infinity and not-a-number. Leading white space, or anything left over, gives nothing.
std::optional<double> parseDouble(std::string_view text);

}  // namespace VelmorandCore
