#pragma once

#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"

namespace VelmorandCore {

// Why the computer did not lock when the user walked away, worked out from the engine
// records of the last two minutes, with the levels that would have done better.
struct LockSuggestion {
    // The phone was weakest while the engine was not watching; the phase at the weakest reading.
    struct NotWatching {
        Phase phase = Phase::disarmed;
        bool operator==(const NotWatching&) const = default;
    };
    // Never armed near the weakest reading: the watch level lies above where the phone usually is.
    struct WatchLevelTooHigh {
        double near = 0;
        double watch = 0;
        double lock = 0;
        bool operator==(const WatchLevelTooHigh&) const = default;
    };
    // A higher lock level would have locked.
    struct Raise {
        double to = 0;
        double watch = 0;
        double weakest = 0;
        bool operator==(const Raise&) const = default;
    };
    // No lock level far enough below the near level would have locked.
    struct NoSeparation {
        double weakest = 0;
        double near = 0;
        bool operator==(const NoSeparation&) const = default;
    };
    struct NotEnoughData {
        bool operator==(const NotEnoughData&) const = default;
    };
    // The current settings lock on the trace: the miss lies elsewhere.
    struct WouldHaveLocked {
        bool operator==(const WouldHaveLocked&) const = default;
    };
    using Case = std::variant<NotWatching, WatchLevelTooHigh, Raise, NoSeparation, NotEnoughData, WouldHaveLocked>;

    static constexpr double lockMargin = 8;   // dB a proposed lock level stays below the near level
    static constexpr double watchMargin = 3;  // dB the proposed watch level lies below the near level
    static constexpr double watchGap = 4;     // dB a proposed watch level lies at least above its lock level

    Case value = NotEnoughData{};

    LockSuggestion() = default;
    // From one of the cases: a case is a suggestion.
    template <class C>
    requires std::is_constructible_v<Case, C> LockSuggestion(C c)
        : value(std::move(c)) {}  // NOLINT: implicit on purpose

    // The analysis of the records of the window to judge, in time order, at these settings.
    LockSuggestion(std::span<const DebugLogRecord> records, const Settings& settings);

    // Whether a replay of the records at these settings locks at least once; false without a
    // replay for settings that are not valid.
    static bool wouldHaveLocked(std::span<const DebugLogRecord> records, const Settings& settings);

    // "raise(to: -71.0, watch: -58.0, weakest: -80.3)": the text stored in a report's outcome.
    std::string text() const;

    bool operator==(const LockSuggestion&) const = default;
};

}  // namespace VelmorandCore
