/*
 * Chooses the one note shown with the lock-distance slider and carries out its Undo. `line()`
 * checks in a fixed order and the first match wins: an undoable slider change, then, only when
 * learned notes are shown, a learning nudge, an idle-rule change and a fast-drop change. `undo()`
 * takes back a change of the given kind, and `watch()` registers the sources these notes depend
 * on, so the view refreshes when one of them changes.
 */
#include "Velmorand/views/LockDistanceNoteModel.hpp"

#include "VelmorandCore/link/LockDistanceCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;
using VelmorandCore::localizedFormat;
using Reason = VelmorandCore::SensitivityLearning::Nudge::Reason;

std::optional<LockDistanceNoteModel::Line> LockDistanceNoteModel::line() const {
    const auto settings = sources_.preferences.engine().value();
    const std::string undoTitle(localized("Undo"));
    // The slider undo is checked against the current lock level, and it wins over every learned
    // note even when learned notes are hidden.
    if (const auto previous = sources_.undo.value().undoValue(settings.farThreshold)) {
        return Line{
            .kind = Kind::slider,
            .text = VelmorandCore::LockDistanceCopy::movedLine(LockDistance::distancePhrase(*previous, sources_.units)),
            .button = undoTitle,
        };
    }
    if (!showsLearnedNotes_) return std::nullopt;
    const auto now = sources_.clock.wall();
    // `now` is read once here and also used below by the fast-drop check.
    const auto when = [&](VelmorandCore::Date at) { return LockDistance::whenPhrase(at, now, sources_.wording); };
    auto& learning = sources_.learning;
    if (const auto nudge = learning.undoableNudge()) {
        // A safety nudge gets the longer text, which adds that the phone must now be farther away.
        const auto* text = nudge->reason == Reason::safety
                               ? "%@, Velmorand moved the lock distance farther out, because you said you were still "
                                 "at your computer. It now waits until your iPhone is farther away."
                               : "%@, Velmorand moved the lock distance a little farther out, because you said you "
                                 "were still at your computer.";
        return Line{.kind = Kind::nudge, .text = localizedFormat(text, {when(nudge->at)}), .button = undoTitle};
    }
    if (const auto idle = learning.undoableIdleAdjustment()) {
        return Line{
            .kind = Kind::idleRule,
            .text = localizedFormat("%@, you said you were still at your computer, so Velmorand now needs a bigger "
                                    "fall in signal before it locks while you are away from the keyboard.",
                                    {when(idle->at)}),
            .button = undoTitle,
        };
    }
    // Unlike the nudge and idle-rule checks, the fast-drop check depends on the current wall time
    // as well as on the stored state.
    if (const auto fastDrop = learning.fastDropState().value().undoableAdjustment(now)) {
        return Line{
            .kind = Kind::fastDrop,
            .text = localizedFormat("%@, you said you were still at your computer, so Velmorand now waits until "
                                    "you’re a little farther away before it locks on a quick walk away.",
                                    {when(fastDrop->at)}),
            .button = undoTitle,
        };
    }
    return std::nullopt;
}

void LockDistanceNoteModel::undo(Kind kind) {
    auto& learning = sources_.learning;
    switch (kind) {
        case Kind::slider: {
            // The undo value is read and checked again rather than taken from the note on screen,
            // so a stale button does nothing once no slider undo applies.
            const auto settings = sources_.preferences.engine().value();
            const auto previous = sources_.undo.value().undoValue(settings.farThreshold);
            if (!previous) return;
            sources_.undo.modify([](VelmorandCore::LevelUndo& step) { step.clear(); });
            // The previous lock level is restored through `withLockLevel`, so the watch level
            // keeps its gap above it, capped at −40.
            sources_.preferences.setEngine(LockDistance::withLockLevel(settings, *previous));
            return;
        }
        case Kind::nudge: return learning.undoLastNudge();
        case Kind::idleRule: return learning.undoIdleAdjustment();
        case Kind::fastDrop:
            // The common undo takes back a nudge first and an idle-rule change last; only a
            // fast-drop change is meant here.
            if (learning.undoableNudge()) return;
            // When no nudge is pending and a fast-drop change is still undoable at this moment,
            // the common undo is left to take it back.
            if (!learning.fastDropState().value().undoableAdjustment(sources_.clock.wall())) return;
            return learning.undoLearnedChange();
    }
}

void LockDistanceNoteModel::watch(ViewRefresh& refresh) const {
    // These sources are the ones `line()` reads from, so a change in any of them can change the
    // note's kind, text or presence.
    refresh.watch(sources_.preferences.engine());
    refresh.watch(sources_.undo);
    refresh.watch(sources_.learning.learning());
    refresh.watch(sources_.learning.idleLockState());
    refresh.watch(sources_.learning.fastDropState());
}

}  // namespace Velmorand
