#include "VelmorandCore/link/ManualLockAvailability.hpp"

#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/ManualLockCopy.hpp"

namespace VelmorandCore {

ManualLockAvailability manualLockAvailability(bool bluetoothOn, bool macConnected,
                                              const std::optional<ProtocolHello>& macHello) {
    if (!bluetoothOn) return ManualLockAvailability::bluetoothOff;
    if (!macConnected) return ManualLockAvailability::notConnected;
    if (!macHello || LockRequestMessage::isSupported(macHello->version)) return ManualLockAvailability::available;
    return ManualLockAvailability::needsNewerMac;
}

std::optional<std::string_view> reason(ManualLockAvailability availability) {
    switch (availability) {
        case ManualLockAvailability::available: return std::nullopt;
        case ManualLockAvailability::bluetoothOff: return ManualLockCopy::bluetoothOffReason();
        case ManualLockAvailability::notConnected: return ManualLockCopy::notConnectedReason();
        case ManualLockAvailability::needsNewerMac: return ManualLockCopy::needsNewerMacReason();
    }
    return std::nullopt;
}

}  // namespace VelmorandCore
