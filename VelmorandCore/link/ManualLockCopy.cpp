#include "VelmorandCore/link/ManualLockCopy.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::ManualLockCopy {

std::string buttonTitle(std::string_view macName) { return localizedFormat("Lock %@ now", {macName}); }

std::string_view locking() { return localized("Locking…"); }
std::string_view locked() { return localized("Locked"); }
std::string_view alreadyLocked() { return localized("Already locked"); }
std::string_view couldNotLock() { return localized("Couldn’t lock"); }
std::string_view bluetoothOffReason() {
    return localized("Bluetooth is off on your iPhone, so it can’t reach your Mac.");
}
std::string_view notConnectedReason() {
    return localized("Your Mac isn’t connected. It has to be nearby, awake and running Velmorand.");
}
std::string_view needsNewerMacReason() { return localized("Update Velmorand on your Mac to lock it from here."); }
std::string_view failureMessage() {
    return localized("Velmorand tried and couldn’t lock your Mac. Try again, or lock it on the Mac.");
}
std::string_view unlockNote() {
    return localized(
        "Velmorand can lock your Mac but can’t unlock it, due to macOS restrictions. Unlock with Touch ID or your "
        "password.");
}

}  // namespace VelmorandCore::ManualLockCopy
