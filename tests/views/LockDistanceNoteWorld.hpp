#pragma once

#include "Velmorand/link/LearningWorld.hpp"
#include "Velmorand/views/LockDistanceNoteModel.hpp"

namespace Velmorand::test {

// Lock learning on a simulated computer, with the note under the lock-distance slider on it.
class LockDistanceNoteWorld : public LearningWorld {
protected:
    VelmorandCore::Observable<VelmorandCore::LevelUndo> undo;

    LockDistanceNoteModel note(bool showsLearnedNotes = true) {
        return LockDistanceNoteModel(
            {
                .preferences = preferences,
                .learning = *learning,
                .clock = world.clock(),
                .undo = undo,
                .wording = {.locale = "en_US", .timeZone = "UTC"},
                .units = LockDistance::Units::metres,
            },
            showsLearnedNotes);
    }
};

}  // namespace Velmorand::test
