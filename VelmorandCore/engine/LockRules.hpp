#pragma once

#include <string_view>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// Locks when the smoothed signal falls well below its own recent level.
struct FastDropRule {
    bool isEnabled = false;
    double drop = 0;   // dB below the baseline
    double floor = 0;  // dBm; the signal must also be at or below this (or the lock level, if higher)

    static constexpr FastDropRule standard() { return {true, 21, -68}; }

    // The rule as the engine applies it: the floor never lies below the lock level.
    FastDropRule effective(const Settings& settings) const;

    bool operator==(const FastDropRule&) const = default;

    Json toJson() const;
    static FastDropRule fromJson(const Json& value);

    static FastDropRule load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;
};

// Locks when the user is idle and the signal has fallen below its recent level.
struct IdleLockRule {
    bool isEnabled = false;
    double idleAfter = 0;  // s of input idle time from which the user counts as away
    double drop = 0;       // dB below the baseline

    static constexpr IdleLockRule standard() { return {true, 5, 12}; }

    bool operator==(const IdleLockRule&) const = default;

    Json toJson() const;
    static IdleLockRule fromJson(const Json& value);
};

}  // namespace VelmorandCore
