#include "VelmorandCore/link/PauseFrame.hpp"

#include <algorithm>

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore::PauseFrame {

std::uint16_t wireMinutes(std::int64_t minutes) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(minutes, 0, UINT16_MAX));
}

std::vector<std::uint8_t> encode(std::uint8_t type, std::uint8_t code, std::int64_t minutes, PauseInitiator initiator,
                                 std::string_view label) {
    return ByteWriter(minimumLength + label.size())
        .u8(type)
        .u8(version)
        .u8(code)
        .u16(wireMinutes(minutes))
        .u8(rawValue(initiator))
        .text(label)
        .frame();
}

std::optional<Fields> decode(std::span<const std::uint8_t> value, std::uint8_t type) {
    if (value.size() < minimumLength || value.size() > minimumLength + PauseLimits::labelMaxBytes) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != type || reader.u8() != version) return std::nullopt;
    Fields fields;
    fields.code = reader.u8();
    fields.minutes = reader.u16();
    const auto initiator = fromRaw<PauseInitiator>(reader.u8());
    auto label = decodeLabel(reader.rest(), PauseLimits::labelMaxBytes);
    if (!initiator || !label) return std::nullopt;
    fields.initiator = *initiator;
    fields.label = std::move(*label);
    return fields;
}

}  // namespace VelmorandCore::PauseFrame
