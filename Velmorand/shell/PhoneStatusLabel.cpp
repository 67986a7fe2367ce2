/*
 * Turns a PhoneStatus into what its label shows: the same text as both title and accessibility
 * label, and an icon that is the spinner whenever progress shows and otherwise the tone's dot.
 */
#include "Velmorand/shell/PhoneStatusLabel.hpp"

namespace Velmorand {

namespace {

PhoneStatusLabel::Icon dotOf(PhoneStatus::Tone tone) {
    using Icon = PhoneStatusLabel::Icon;
    switch (tone) {
        case PhoneStatus::Tone::ready: return Icon::greenDot;
        case PhoneStatus::Tone::working: return Icon::yellowDot;
        case PhoneStatus::Tone::idle: return Icon::grayDot;
        case PhoneStatus::Tone::attention: return Icon::orangeDot;
    }
    // Reached only for a value none of the four tones covers.
    return Icon::grayDot;
}

}  // namespace

PhoneStatusLabel PhoneStatusLabel::of(const PhoneStatus& status) {
    return PhoneStatusLabel{
        .title = status.text,
        .icon = status.showsProgress ? Icon::spinner : dotOf(status.tone),
        .accessibilityLabel = status.text,
    };
}

}  // namespace Velmorand
