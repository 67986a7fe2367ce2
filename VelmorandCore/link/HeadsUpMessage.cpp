#include "VelmorandCore/link/HeadsUpMessage.hpp"

#include "VelmorandCore/link/HeadsUpFrame.hpp"

namespace VelmorandCore {

static_assert(HeadsUpMessage::messageVersion == HeadsUpFrame::version &&
              HeadsUpMessage::length == HeadsUpFrame::length);

std::vector<std::uint8_t> HeadsUpMessage::encode() const {
    return HeadsUpFrame::encode(messageType, rawValue(kind), id);
}

std::optional<HeadsUpMessage> HeadsUpMessage::decode(std::span<const std::uint8_t> value) {
    const auto fields = HeadsUpFrame::decode(value, messageType);
    const auto kind = fields ? fromRaw<Kind>(fields->first) : std::nullopt;
    if (!kind) return std::nullopt;
    return HeadsUpMessage{*kind, fields->second};
}

}  // namespace VelmorandCore
