#include "VelmorandCore/reports/SetupGate.hpp"

namespace VelmorandCore::SetupGate {
namespace {

// A NaN is not slow.
bool isSlow(Seconds secondsLooking) { return secondsLooking >= SetupTiming::longLooking; }

}  // namespace

MacSetupStep macStep(const MacSetupStep::Facts& f) {
    if (f.bluetooth != SetupBluetooth::ready) return {MacSetupStep::Bluetooth{f.bluetooth}};
    if (f.isPaired && f.isConnected) return {MacSetupStep::Done{f.phoneStillSettingUp}};
    if (f.isConnecting || f.isConnected) return {MacSetupStep::Pairing{}};
    if (f.pairingCancelled) return {MacSetupStep::PairingCancelled{}};
    return {MacSetupStep::FindPhone{isSlow(f.secondsLooking)}};
}

PhoneSetupStep phoneStep(const PhoneSetupStep::Facts& f) {
    if (f.bluetooth != SetupBluetooth::ready) return {PhoneSetupStep::Bluetooth{f.bluetooth}};
    if (f.hasEverConnected) {
        if (f.notifications != NotificationAnswer::notAsked || f.skippedNotifications) {
            return {PhoneSetupStep::Done{f.notifications}};
        }
        return {PhoneSetupStep::Notifications{}};
    }
    return {PhoneSetupStep::FindMac{isSlow(f.secondsLooking)}};
}

}  // namespace VelmorandCore::SetupGate
