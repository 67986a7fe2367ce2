#pragma once

#include <string>

#include "VelmorandCore/link/MacWarningCard.hpp"

namespace Velmorand {

// What the heads-up card shows of a card, in plain values.
struct HeadsUpCardLook {
    std::string headline;  // counts down
    std::string hint;
    std::string button;
    std::string buttonHint;      // for assistive technology
    std::string accessibleName;  // the card's own, read out when it shows

    // The surface: slightly translucent with a faint border, or, where the desktop asks for
    // high contrast, opaque with a strong one. Opacities are of the text colour.
    double backgroundOpacity = 1;
    double borderOpacity = 0;
    double borderWidth = 0;

    bool operator==(const HeadsUpCardLook&) const = default;
};

HeadsUpCardLook headsUpCardLook(const VelmorandCore::MacWarningCard& card, bool highContrast);

}  // namespace Velmorand
