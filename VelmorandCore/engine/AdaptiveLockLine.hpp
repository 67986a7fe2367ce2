#pragma once

#include <optional>
#include <string_view>

#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// A lock level that follows the user's usual signal: anchored where the user set the lock
// level, it moves as the usual signal moves.
struct AdaptiveLockLine {
    static constexpr double minimumGap = 13;  // dB the line stays under the usual signal
    static constexpr double lowest = -90;
    static constexpr double highest = -60;

    double anchorLock = 0;   // the user's lock level when anchored
    double anchorUsual = 0;  // the usual signal at that moment

    // The adaptive lock level for the usual signal.
    double line(double usual) const;

    // The two levels differ by more than half a dB.
    static bool changed(double a, double b);

    bool operator==(const AdaptiveLockLine&) const = default;

    Json toJson() const;
    static AdaptiveLockLine fromJson(const Json& value);

    // A missing or unreadable line is no line.
    static std::optional<AdaptiveLockLine> load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;
};

}  // namespace VelmorandCore
