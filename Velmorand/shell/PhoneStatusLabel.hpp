#pragma once

#include <cstdint>
#include <string>

#include "Velmorand/shell/PhoneStatus.hpp"

namespace Velmorand {

// What the label of a status line shows: the text as given, and before it a dot in the tone's
// colour or, while something is under way, a small spinner in its place. Screen readers hear
// the text alone, never the dot or the spinner.
struct PhoneStatusLabel {
    enum class Icon : std::uint8_t { greenDot, yellowDot, grayDot, orangeDot, spinner };

    std::string title;
    Icon icon = Icon::grayDot;
    std::string accessibilityLabel;

    bool operator==(const PhoneStatusLabel&) const = default;

    static PhoneStatusLabel of(const PhoneStatus& status);
};

}  // namespace Velmorand
