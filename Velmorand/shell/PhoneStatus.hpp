#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Velmorand/link/PhoneScanner.hpp"
#include "VelmorandCore/link/MenuBarGlyph.hpp"

namespace Velmorand {

// One line of the phone's status in Settings: its finished, localised text, its colour class
// and whether something is under way.
struct PhoneStatus {
    enum class Tone : std::uint8_t {
        ready,      // watching, nothing to do
        working,    // connecting or getting ready
        idle,       // nothing to watch for now
        attention,  // the user must act
    };

    Tone tone = Tone::idle;
    std::string text;
    bool showsProgress = false;

    bool operator==(const PhoneStatus&) const = default;

    // The line for a state of the link; `phoneName` as the caller shows it.
    static std::string linkLine(PhoneScanner::Link link, std::string_view phoneName);
    // The short line for an icon that needs attention; none when it does not, or when the
    // reason is Bluetooth, which the link line words.
    static std::optional<std::string> attentionLine(const VelmorandCore::MenuBarGlyphInputs& inputs);
};

}  // namespace Velmorand
