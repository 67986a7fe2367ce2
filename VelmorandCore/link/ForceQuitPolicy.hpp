#pragma once

#include <optional>
#include <variant>

#include "VelmorandCore/link/Heartbeat.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// When the phone keeps its "Velmorand needs to be open" notice scheduled: while the computer
// relies on the phone, each event pushes the notice a grace interval ahead, so it fires only
// if the phone app stops hearing from the computer (force-quit).
struct ForceQuitPolicy {
    static constexpr Seconds standardGraceInterval{300};

    // What happened; each case sets some of the conditions.
    class Event {
    public:
        struct PauseChanged {
            bool isPaused = false;
            bool operator==(const PauseChanged&) const = default;
        };
        struct BluetoothChanged {
            bool isOn = false;
            bool operator==(const BluetoothChanged&) const = default;
        };
        struct PermissionChanged {
            bool isGranted = false;
            bool operator==(const PermissionChanged&) const = default;
        };
        struct AppBecameActive {
            bool operator==(const AppBecameActive&) const = default;
        };
        struct MacDisconnected {
            bool operator==(const MacDisconnected&) const = default;
        };
        using Value = std::variant<Heartbeat, PauseChanged, BluetoothChanged, PermissionChanged, AppBecameActive,
                                   MacDisconnected>;

        static Event heartbeat(Heartbeat heartbeat) { return Event(heartbeat); }
        static Event pauseChanged(bool isPaused) { return Event(PauseChanged{isPaused}); }
        static Event bluetoothChanged(bool isOn) { return Event(BluetoothChanged{isOn}); }
        static Event permissionChanged(bool isGranted) { return Event(PermissionChanged{isGranted}); }
        static Event appBecameActive() { return Event(AppBecameActive{}); }
        static Event macDisconnected() { return Event(MacDisconnected{}); }

        const Value& value() const { return value_; }
        std::optional<Heartbeat> heartbeatValue() const;

        bool operator==(const Event&) const = default;

    private:
        explicit Event(Value value) : value_(value) {}
        Value value_;
    };

    // Schedule the notice `armAfter` ahead, or cancel it; and whether to withdraw one already shown.
    struct Plan {
        std::optional<Seconds> armAfter;
        bool clearDelivered = false;
        bool operator==(const Plan&) const = default;
    };

    Seconds graceInterval = standardGraceInterval;
    bool isPaused = false;
    bool isBluetoothOn = false;
    bool isPermitted = false;
    bool isMacPresent = false;  // heard from and not gone away since

    bool canArm() const { return isBluetoothOn && isPermitted && isMacPresent && !isPaused; }

    // Takes the event into the conditions. A notice already shown is withdrawn when the
    // conditions first allow arming again, and whenever the user opens the app.
    Plan plan(const Event& event);

    bool operator==(const ForceQuitPolicy&) const = default;
};

}  // namespace VelmorandCore
