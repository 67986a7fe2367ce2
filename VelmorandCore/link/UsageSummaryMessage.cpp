#include "VelmorandCore/link/UsageSummaryMessage.hpp"

#include <algorithm>
#include <limits>

#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {
namespace {

template <class Narrow>
Narrow clamped(std::int64_t value) {
    return static_cast<Narrow>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<Narrow>::max()));
}

}  // namespace

std::vector<std::uint8_t> UsageSummaryMessage::encode() const {
    return ByteWriter()
        .u8(messageType)
        .u8(messageVersion)
        .u16(clamped<std::uint16_t>(summary.locks))
        .u8(clamped<std::uint8_t>(summary.perDayTenths))
        .u16(clamped<std::uint16_t>(summary.hours))
        .u8(clamped<std::uint8_t>(summary.rightPercent))
        .u8(clamped<std::uint8_t>(summary.answers))
        .frame();
}

std::optional<UsageSummaryMessage> UsageSummaryMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() < length || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    ByteReader reader(value.subspan(2));
    UsageSummary summary;
    summary.locks = reader.u16();
    summary.perDayTenths = reader.u8();
    summary.hours = reader.u16();
    summary.rightPercent = reader.u8();
    summary.answers = reader.u8();
    return UsageSummaryMessage{summary};
}

}  // namespace VelmorandCore
