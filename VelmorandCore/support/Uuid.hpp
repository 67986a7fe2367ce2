#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VelmorandCore {

// A 128-bit identifier: Bluetooth services and characteristics, phones and computers.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // The standard 36-character form, hexadecimal digits in either case with hyphens
    // after the 8th, 12th, 16th and 20th digit; anything else gives nothing.
    static std::optional<Uuid> fromText(std::string_view text);

    // The standard form with upper-case digits, as stored.
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
};

}  // namespace VelmorandCore
