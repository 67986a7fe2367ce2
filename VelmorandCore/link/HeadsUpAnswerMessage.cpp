#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"

#include "VelmorandCore/link/HeadsUpFrame.hpp"

namespace VelmorandCore {

static_assert(HeadsUpAnswerMessage::messageVersion == HeadsUpFrame::version &&
              HeadsUpAnswerMessage::length == HeadsUpFrame::length);

std::vector<std::uint8_t> HeadsUpAnswerMessage::encode() const {
    return HeadsUpFrame::encode(messageType, rawValue(answer), id);
}

std::optional<HeadsUpAnswerMessage> HeadsUpAnswerMessage::decode(std::span<const std::uint8_t> value) {
    const auto fields = HeadsUpFrame::decode(value, messageType);
    const auto answer = fields ? fromRaw<Answer>(fields->first) : std::nullopt;
    if (!answer) return std::nullopt;
    return HeadsUpAnswerMessage{*answer, fields->second};
}

}  // namespace VelmorandCore
