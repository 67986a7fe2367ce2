#pragma once

#include <optional>

namespace VelmorandCore {

// One undo step for a lock level changed by dragging the slider.
struct LevelUndo {
    std::optional<double> start;     // the level when the current drag began
    std::optional<double> previous;  // the level before the last completed change
    std::optional<double> after;     // the level that change produced

    void begin(double level) { start = level; }
    // Keeps an undo step when the drag ended somewhere else; a drag that ends where it
    // began leaves an earlier step in place.
    void finish(double level);
    // The level to go back to, while the level is still the one the change produced.
    std::optional<double> undoValue(double current) const;
    void clear();

    bool operator==(const LevelUndo&) const = default;
};

}  // namespace VelmorandCore
