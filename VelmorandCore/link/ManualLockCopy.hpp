#pragma once

#include <string>
#include <string_view>

// The phone's texts around its lock button.
namespace VelmorandCore::ManualLockCopy {

// "Lock <name> now"
std::string buttonTitle(std::string_view macName);

std::string_view locking();
std::string_view locked();
std::string_view alreadyLocked();
std::string_view couldNotLock();
std::string_view bluetoothOffReason();
std::string_view notConnectedReason();
std::string_view needsNewerMacReason();
std::string_view failureMessage();
std::string_view unlockNote();

}  // namespace VelmorandCore::ManualLockCopy
