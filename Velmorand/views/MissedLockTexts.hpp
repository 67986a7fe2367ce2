#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "VelmorandCore/engine/Settings.hpp"

namespace Velmorand {

// The lower-cased rough distance of a lock level ("about 15 ft").
using DistancePhrase = std::function<std::string(double)>;

// What the missed-lock row in the lock-distance card shows: nothing while the link is down,
// else the report button until a report has a result, then the result's note.
enum class MissedLockRowShows { nothing, reportButton, note };

MissedLockRowShows missedLockRowShows(PhoneScanner::Link link,
                                      const std::optional<LockLearning::MissedLockResult>& result);

std::string missedLockReportTitle();

// The note on a report's result: why the computer did not lock and, where a lock level would
// have helped, the button that applies it or, once applied, the one that sets it back.
struct MissedLockNoteTexts {
    enum class Action { none, lockSooner, undo };

    std::string sentence;
    Action action = Action::none;
    std::string nowLine;      // the lock distance now, while a change is applied
    std::string actionTitle;  // of the lock-sooner or undo button
    std::string dismiss;
    bool operator==(const MissedLockNoteTexts&) const = default;
};

// `stored` are the user's stored engine settings.
MissedLockNoteTexts missedLockNote(const LockLearning::MissedLockResult& result, const VelmorandCore::Settings& stored,
                                   const DistancePhrase& distance);

}  // namespace Velmorand
