#pragma once

#include <optional>
#include <string_view>

#include "VelmorandCore/link/ProtocolHello.hpp"

namespace VelmorandCore {

// Whether the phone's lock button can be used, and why not.
enum class ManualLockAvailability {
    available,
    bluetoothOff,
    notConnected,
    needsNewerMac,
};

// No hello from the computer yet counts as available; its oldest-peer field plays no part.
ManualLockAvailability manualLockAvailability(bool bluetoothOn, bool macConnected,
                                              const std::optional<ProtocolHello>& macHello);

// Why the button is disabled; nothing when it is available.
std::optional<std::string_view> reason(ManualLockAvailability availability);

}  // namespace VelmorandCore
