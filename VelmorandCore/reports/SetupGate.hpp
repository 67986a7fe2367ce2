#pragma once

#include <variant>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// A side's Bluetooth situation during first-run setup.
enum class SetupBluetooth { notAsked, denied, off, unsupported, ready };

// The phone user's answer to the notification permission.
enum class NotificationAnswer { notAsked, allowed, denied };

namespace SetupTiming {
// Looking this long counts as slow.
inline constexpr Seconds longLooking{15};
}  // namespace SetupTiming

// The step the computer's setup screen shows.
struct MacSetupStep {
    struct Bluetooth {  // allow or switch on Bluetooth first
        SetupBluetooth state = SetupBluetooth::notAsked;
        bool operator==(const Bluetooth&) const = default;
    };
    struct FindPhone {
        bool slow = false;
        bool operator==(const FindPhone&) const = default;
    };
    struct Done {  // paired and connected
        bool phoneStillSettingUp = false;
        bool operator==(const Done&) const = default;
    };
    struct Pairing {  // connecting, or connected but not paired yet
        bool operator==(const Pairing&) const = default;
    };
    struct PairingCancelled {
        bool operator==(const PairingCancelled&) const = default;
    };

    struct Facts {
        SetupBluetooth bluetooth = SetupBluetooth::notAsked;
        bool isPaired = false;
        bool isConnecting = false;
        bool isConnected = false;
        Seconds secondsLooking{0};
        bool phoneStillSettingUp = false;
        bool pairingCancelled = false;
        bool operator==(const Facts&) const = default;
    };

    std::variant<Bluetooth, FindPhone, Done, Pairing, PairingCancelled> step;

    bool operator==(const MacSetupStep&) const = default;
};

// The step the phone's setup screen shows.
struct PhoneSetupStep {
    struct Bluetooth {
        SetupBluetooth state = SetupBluetooth::notAsked;
        bool operator==(const Bluetooth&) const = default;
    };
    struct FindMac {
        bool slow = false;
        bool operator==(const FindMac&) const = default;
    };
    struct Done {  // connected once and the notification question settled
        NotificationAnswer notifications = NotificationAnswer::notAsked;
        bool operator==(const Done&) const = default;
    };
    struct Notifications {  // connected once; the notification question is still open
        bool operator==(const Notifications&) const = default;
    };

    struct Facts {
        SetupBluetooth bluetooth = SetupBluetooth::notAsked;
        bool hasEverConnected = false;
        NotificationAnswer notifications = NotificationAnswer::notAsked;
        bool skippedNotifications = false;
        Seconds secondsLooking{0};
        bool operator==(const Facts&) const = default;
    };

    std::variant<Bluetooth, FindMac, Done, Notifications> step;

    bool operator==(const PhoneSetupStep&) const = default;
};

namespace SetupGate {
MacSetupStep macStep(const MacSetupStep::Facts& facts);
PhoneSetupStep phoneStep(const PhoneSetupStep::Facts& facts);
}  // namespace SetupGate

}  // namespace VelmorandCore
