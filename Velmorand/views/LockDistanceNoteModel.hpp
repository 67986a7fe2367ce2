#pragma once

#include <optional>
#include <string>

#include "Platform/Clock.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/views/LockDistance.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "VelmorandCore/engine/LevelUndo.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The one note under the lock-distance slider: what last moved the lock distance, the user's
// own drag or a change learning made after the user said they were still at the computer,
// with an Undo that takes back exactly that change.
class LockDistanceNoteModel {
public:
    enum class Kind { slider, nudge, idleRule, fastDrop };

    struct Line {
        Kind kind = Kind::slider;
        std::string text;
        std::string button;
        bool operator==(const Line&) const = default;
    };

    // All of it outlives the note; `undo` is the step the card shares with its slider.
    struct Sources {
        Preferences& preferences;
        LockLearning& learning;
        const Clock& clock;
        VelmorandCore::Observable<VelmorandCore::LevelUndo>& undo;
        LockDistance::TimeWording wording;
        LockDistance::Units units = LockDistance::localeUnits();
    };

    LockDistanceNoteModel(Sources sources, bool showsLearnedNotes)
        : sources_(std::move(sources)), showsLearnedNotes_(showsLearnedNotes) {}

    // The note now; the slider's own step first, then the learned ones by kind (nudge, idle
    // rule, fast drop), each only while it can still be undone.
    std::optional<Line> line() const;
    // The Undo of a note of that kind; nothing when that change can no longer be undone.
    void undo(Kind kind);
    // Everything the note is drawn from.
    void watch(ViewRefresh& refresh) const;

private:
    Sources sources_;
    bool showsLearnedNotes_;
};

}  // namespace Velmorand
