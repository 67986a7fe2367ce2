#pragma once

#include <cstdint>

namespace VelmorandCore {

// The attribute protocol's error codes that the link reads or reports.
enum class AttCode : std::uint8_t {
    readNotPermitted = 0x02,
    writeNotPermitted = 0x03,
    insufficientAuthentication = 0x05,
    requestNotSupported = 0x06,
    invalidOffset = 0x07,
    insufficientAuthorization = 0x08,
    invalidAttributeValueLength = 0x0D,
    insufficientEncryption = 0x0F,
};

// Codes 224 to 255 are the common profile errors: the phone's system answers with them for
// an app that is not running.
inline constexpr int firstProfileErrorCode = 0xE0;
inline constexpr int lastProfileErrorCode = 0xFF;

}  // namespace VelmorandCore
