#include "VelmorandCore/link/PauseStatusMessage.hpp"

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/link/PauseFrame.hpp"

namespace VelmorandCore {
namespace {

enum Flag : std::uint8_t { paused = 1, minutesPresent = 2, awake = 4, whenBack = 8 };

}  // namespace

static_assert(PauseStatusMessage::messageVersion == PauseFrame::version);

PauseStatusMessage PauseStatusMessage::make(PauseStatusMessage fields) {
    fields.label = normalizedLabel(fields.label, PauseLimits::labelMaxBytes);
    return fields;
}

std::vector<std::uint8_t> PauseStatusMessage::encode() const {
    const auto flags = static_cast<std::uint8_t>((isPaused ? paused : 0) | (minutesLeft ? minutesPresent : 0) |
                                                 (keepAwake ? awake : 0) | (endsWhenBack ? whenBack : 0));
    return PauseFrame::encode(messageType, flags, minutesLeft.value_or(0), initiator, label);
}

std::optional<PauseStatusMessage> PauseStatusMessage::decode(std::span<const std::uint8_t> value) {
    auto fields = PauseFrame::decode(value, messageType);
    if (!fields) return std::nullopt;
    const std::uint8_t flags = fields->code;
    return make({
        .isPaused = (flags & paused) != 0,
        .minutesLeft = (flags & minutesPresent) != 0 ? std::optional<std::int64_t>(fields->minutes) : std::nullopt,
        .keepAwake = (flags & awake) != 0,
        .endsWhenBack = (flags & whenBack) != 0,
        .initiator = fields->initiator,
        .label = std::move(fields->label),
    });
}

}  // namespace VelmorandCore
