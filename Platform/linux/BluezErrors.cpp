/*
 * Turns a BlueZ D-Bus error into a BleError. Errors whose name and message BlueZ uses for ATT
 * failures map to ATT codes. Every other error keeps its full name with code 0.
 */
#include "Platform/linux/BluezErrors.hpp"

#include <charconv>
#include <optional>
#include <string>

namespace Velmorand {
namespace {

constexpr std::string_view prefix = "org.bluez.Error.";

// "Operation failed with ATT error: 0xe0" gives 0xe0; anything else gives nothing.
std::optional<int> attCodeIn(std::string_view message) {
    constexpr std::string_view marker = "ATT error: 0x";
    const auto at = message.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = message.substr(at + marker.size());
    int code = 0;
    // Parsing stops at the first character that is not a hex digit, so "0xe0)" gives 224. With no
    // digits, end equals the start and the result is nullopt. Codes above 0xFF are refused because
    // an ATT code is one byte.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
    if (error != std::errc() || end == digits.data() || code < 0 || code > 0xFF) return std::nullopt;
    return code;
}

}  // namespace

BleError bleErrorFromBluez(std::string_view errorName, std::string_view message) {
    // For example, org.freedesktop.DBus.Error.NoReply, or any name outside the prefix, comes back
    // unchanged with code 0.
    const BleError other{std::string(errorName), 0};
    if (!errorName.starts_with(prefix)) return other;
    const auto kind = errorName.substr(prefix.size());
    if (kind == "Failed") {
        if (const auto code = attCodeIn(message)) return BleError::att(*code);
        return other;
    }
    if (kind == "NotPermitted") {
        // Messages are compared exactly, so other wording or letter case falls through to the
        // unmapped error.
        if (message == "Read not permitted") return BleError::att(2);
        if (message == "Write not permitted") return BleError::att(3);
        if (message == "Not paired") return BleError::att(5);
        return other;
    }
    if (kind == "NotAuthorized") return BleError::att(8);
    if (kind == "NotSupported") return BleError::att(6);
    // Other InvalidArguments messages fall through to the final return as the unmapped error.
    if (kind == "InvalidArguments") {
        if (message == "Invalid offset") return BleError::att(7);
        if (message == "Invalid Length") return BleError::att(13);
    }
    return other;
}

}  // namespace Velmorand
