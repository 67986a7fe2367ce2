#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

enum class Phase : std::uint8_t { disarmed, armed, grace, paused };

template <>
struct EnumTable<Phase> {
    static constexpr TextCase<Phase> cases[] = {
        {Phase::disarmed, "disarmed"},
        {Phase::armed, "armed"},
        {Phase::grace, "grace"},
        {Phase::paused, "paused"},
    };
};

enum class Proximity : std::uint8_t { near, far, unknown };

// The engine's published state after each event.
struct Status {
    Phase phase = Phase::disarmed;
    Proximity proximity = Proximity::unknown;
    std::optional<double> rawRSSI;
    std::optional<double> smoothedRSSI;
    bool isConnected = false;
    bool isScreenLocked = false;
    bool isAsleep = false;
    std::optional<Uptime> graceEndsAt;
    std::optional<Uptime> lockDeadline;
    std::optional<LockReason> lastLockReason;
    std::optional<LockReason> pendingLockReason;
    std::optional<Seconds> inputIdle;
    bool atTheMac = false;
    bool holdingForWarning = false;

    bool operator==(const Status&) const = default;
};

// The app's last check of a lock decision: go ahead, or drop it because the screen is locked.
struct LockGate {
    enum class Verdict : std::uint8_t { lock, screenAlreadyLocked };
    bool operator==(const LockGate&) const = default;
};

}  // namespace VelmorandCore
