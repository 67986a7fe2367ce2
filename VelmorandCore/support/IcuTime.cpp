#include "VelmorandCore/support/IcuTime.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace VelmorandCore {

std::unique_ptr<icu::TimeZone> icuTimeZone(std::string_view timeZoneID) {
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(timeZoneID.size(), INT32_MAX));
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(), length))));
}

}  // namespace VelmorandCore
