#pragma once

#include <optional>
#include <string_view>

#include "VelmorandCore/link/ProtocolHello.hpp"

namespace VelmorandCore {

enum class Compatibility {
    compatible,
    updateOtherApp,  // the peer's app is too old for this one
    updateThisApp,   // this app is too old for the peer
};

// An absent peer hello counts as compatible. A peer too old for us wins over us too old
// for the peer.
Compatibility checkCompatibility(ProtocolHello local, const std::optional<ProtocolHello>& peer);

// The texts that tell the user which app to update.
namespace CompatibilityNotice {

enum class Side { iPhone, mac };  // the app that shows the text

// Nothing for `compatible`.
std::optional<std::string_view> text(Compatibility compatibility, Side side);

}  // namespace CompatibilityNotice
}  // namespace VelmorandCore
