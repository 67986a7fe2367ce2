#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/shell/PhoneStatus.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/MacLinkLiveness.hpp"
#include "VelmorandCore/link/MenuBarGlyph.hpp"

namespace Velmorand {

// Everything the phone's status line in Settings is decided from.
struct SettingsStatusFacts {
    PhoneScanner::Link link = PhoneScanner::Link::unknown;
    VelmorandCore::MenuBarGlyphInputs glyph;
    bool isPaused = false;
    bool heldByNetwork = false;
    bool cantReach = false;
    VelmorandCore::MacLinkLiveness::State linkState = VelmorandCore::MacLinkLiveness::State::down;
    VelmorandCore::Phase phase = VelmorandCore::Phase::disarmed;
    std::string phoneName;  // as shown: the stored name, else "iPhone"
};

// The status line of the phone section; the first rule that matches wins, so Bluetooth
// trouble outranks a pause and a pause outranks what the link is doing.
PhoneStatus settingsStatusLine(const SettingsStatusFacts& facts);

// The phone's name in texts: the stored one, else "iPhone".
std::string phoneDisplayName(const std::optional<std::string>& stored);

}  // namespace Velmorand
