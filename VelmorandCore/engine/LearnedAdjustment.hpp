#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// How long the user can take back a change that learning made to a lock rule.
inline constexpr Seconds learnedUndoSpan = oneDay;

// The last learned change while it is still in force and less than a day old at `now`.
template <class Adjustment>
std::optional<Adjustment> undoableChange(const std::optional<Adjustment>& last, bool stillInForce, Date now) {
    if (!last || !stillInForce || !(now - last->at < learnedUndoSpan)) return std::nullopt;
    return last;
}

// Takes the state's undoable change back with `restore` and gives the lock id that caused it.
template <class State, class Restore>
std::optional<std::uint16_t> takeBackChange(State& state, Date now, Restore restore) {
    const auto adjustment = state.undoableAdjustment(now);
    if (!adjustment) return std::nullopt;
    restore(*adjustment);
    state.lastAdjustment.reset();
    return adjustment->lockID;
}

}  // namespace VelmorandCore
