#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace VelmorandCore {

// An optional double (or a span of seconds) in the eight bytes of the number itself:
// absence is one NaN bit pattern that no stored value keeps. Half the size of
// std::optional<double>, for values kept by the hundred thousand (parsed debug logs).
//
// Behaves as std::optional<T> does: a NaN given as a value is present (stored as the
// ordinary quiet NaN when it carries the reserved pattern; a NaN's payload means nothing),
// and equality is "both absent, or both present and numerically equal".
template <class T>
requires(sizeof(T) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<T> &&
         std::is_constructible_v<T, double>) class CompactOptional {
public:
    constexpr CompactOptional() noexcept = default;
    constexpr CompactOptional(std::nullopt_t) noexcept {}
    constexpr CompactOptional(T value) noexcept : value_(isAbsentPattern(value) ? quietNaN() : value) {}
    constexpr CompactOptional(const std::optional<T>& value) noexcept {
        if (value) *this = CompactOptional(*value);
    }

    constexpr bool has_value() const noexcept { return !isAbsentPattern(value_); }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr const T& operator*() const noexcept { return value_; }
    constexpr const T* operator->() const noexcept { return &value_; }
    constexpr const T& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    template <class U>
    constexpr T value_or(U&& fallback) const {
        return has_value() ? value_ : static_cast<T>(std::forward<U>(fallback));
    }
    constexpr void reset() noexcept { value_ = absent(); }

    constexpr operator std::optional<T>() const {
        if (has_value()) return value_;
        return std::nullopt;
    }

    friend constexpr bool operator==(const CompactOptional& a, const CompactOptional& b) noexcept {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    // Exact matches, so that std::optional's own comparison templates never win (they would
    // call two absent values different).
    friend constexpr bool operator==(const CompactOptional& a, const std::optional<T>& b) noexcept {
        return a == CompactOptional(b);
    }
    friend constexpr bool operator==(const CompactOptional& a, std::nullopt_t) noexcept { return !a; }
    friend constexpr bool operator==(const CompactOptional& a, const T& b) noexcept { return a && *a == b; }

private:
    static constexpr std::uint64_t absentPattern = 0x7FF8'0000'0000'0A5E;

    static constexpr T absent() noexcept { return std::bit_cast<T>(absentPattern); }
    static constexpr T quietNaN() noexcept { return T(std::numeric_limits<double>::quiet_NaN()); }
    static constexpr bool isAbsentPattern(const T& value) noexcept {
        return std::bit_cast<std::uint64_t>(value) == absentPattern;
    }

    T value_ = absent();
};

}  // namespace VelmorandCore
