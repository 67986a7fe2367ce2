#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "VelmorandCore/engine/LearnedAdjustment.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace VelmorandCore {

// The learned drop of the idle rule and the last change that learning made to it, which the
// user can take back for a day.
struct IdleLockState {
    struct Adjustment {
        Date at;
        double before = 0;         // dB
        double after = 0;          // dB
        std::uint16_t lockID = 0;  // the lock whose answer caused the raise

        bool operator==(const Adjustment&) const = default;

        Json toJson() const;
        static Adjustment fromJson(const Json& value);
    };

    static constexpr double raiseStep = 2;     // dB: the smallest raise, and the margin over a fall
    static constexpr double maximumDrop = 40;  // dB
    static constexpr double defaultDrop = 12;  // dB, when nothing was learned
    static constexpr Seconds undoSpan = learnedUndoSpan;

    double drop = defaultDrop;
    std::optional<Adjustment> lastAdjustment;

    // Raises the drop after a mistaken idle lock; gives the increase in dB, 0 when nothing
    // changed. A non-finite date changes nothing: the change could never be stored.
    double raise(std::optional<double> observedFall, std::uint16_t lockID, Date date);

    // The last adjustment while it is in force and less than a day old at `now`.
    std::optional<Adjustment> undoableAdjustment(Date now) const;
    // Takes the undoable adjustment back and gives its lock id.
    std::optional<std::uint16_t> undo(Date now);

    bool operator==(const IdleLockState&) const = default;

    Json toJson() const;
    static IdleLockState fromJson(const Json& value);

    static IdleLockState load(const KeyValueStore& store, std::string_view key);
    void save(KeyValueStore& store, std::string_view key) const;
};

}  // namespace VelmorandCore
