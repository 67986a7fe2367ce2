#include "VelmorandCore/link/PauseNoticeMessage.hpp"

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/link/PauseFrame.hpp"

namespace VelmorandCore {

static_assert(PauseNoticeMessage::messageVersion == PauseFrame::version);

PauseNoticeMessage PauseNoticeMessage::make(PauseNoticeMessage fields) {
    fields.label = normalizedLabel(fields.label, PauseLimits::labelMaxBytes);
    return fields;
}

std::vector<std::uint8_t> PauseNoticeMessage::encode() const {
    return PauseFrame::encode(messageType, rawValue(kind), minutes, initiator, label);
}

std::optional<PauseNoticeMessage> PauseNoticeMessage::decode(std::span<const std::uint8_t> value) {
    auto fields = PauseFrame::decode(value, messageType);
    const auto kind = fields ? fromRaw<Kind>(fields->code) : std::nullopt;
    if (!kind) return std::nullopt;
    return make({*kind, fields->minutes, fields->initiator, std::move(fields->label)});
}

}  // namespace VelmorandCore
