/*
 * Turns a BlueZ D-Bus error name and message into the SystemError the central reports. Only names
 * under the org.bluez.Error. prefix are examined: Failed yields the ATT code parsed from the
 * message, and the other kinds map to fixed ATT codes, some only for exact message texts. Anything
 * unmatched keeps the D-Bus name and message with code 0.
 */
#include "Platform/linux/BlueZErrors.hpp"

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
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
    // from_chars stops at the first non-hex character, so "ATT error: 0x0e, retry" still gives
    // 0x0e; no digit after the marker, a minus sign or a value above one byte gives nothing.
    if (error != std::errc() || end == digits.data() || code < 0 || code > 0xFF) return std::nullopt;
    return code;
}

}  // namespace

SystemError bleErrorFromBlueZ(std::string_view errorName, std::string_view message) {
    const SystemError other{0, std::string(message), std::string(errorName)};
    const auto att = [&](VelmorandCore::AttCode code) { return attError(code, std::string(message)); };
    if (!errorName.starts_with(prefix)) return other;
    const auto kind = errorName.substr(prefix.size());
    if (kind == "Failed") {
        // The parsed code is an int, so it goes to attError directly rather than through the att
        // helper.
        if (const auto code = attCodeIn(message)) return attError(*code, std::string(message));
        return other;
    }
    if (kind == "NotPermitted") {
        if (message == "Read not permitted") return att(VelmorandCore::AttCode::readNotPermitted);
        if (message == "Write not permitted") return att(VelmorandCore::AttCode::writeNotPermitted);
        if (message == "Not paired") return att(VelmorandCore::AttCode::insufficientAuthentication);
        return other;
    }
    if (kind == "NotAuthorized") return att(VelmorandCore::AttCode::insufficientAuthorization);
    if (kind == "NotSupported") return att(VelmorandCore::AttCode::requestNotSupported);
    // Any other InvalidArguments message falls through to the plain error below.
    if (kind == "InvalidArguments") {
        if (message == "Invalid offset") return att(VelmorandCore::AttCode::invalidOffset);
        if (message == "Invalid Length") return att(VelmorandCore::AttCode::invalidAttributeValueLength);
    }
    return other;
}

}  // namespace Velmorand
