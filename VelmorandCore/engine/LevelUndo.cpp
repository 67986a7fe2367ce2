#include "VelmorandCore/engine/LevelUndo.hpp"

namespace VelmorandCore {

void LevelUndo::finish(double level) {
    if (start && !(level == *start)) {
        previous = start;
        after = level;
    }
    start.reset();
}

std::optional<double> LevelUndo::undoValue(double current) const {
    if (!previous || !after || !(current == *after) || *previous == current) return std::nullopt;
    return previous;
}

void LevelUndo::clear() {
    previous.reset();
    after.reset();
}

}  // namespace VelmorandCore
