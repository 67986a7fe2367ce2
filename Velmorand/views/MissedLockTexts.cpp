/*
 * Turns the result of a missed-lock report into the texts for its row in the lock-distance card.
 * missedLockRowShows picks nothing, the report button or the note, based on the link and on
 * whether a result exists. missedLockNote then builds the note from the result's suggestion, the
 * stored settings and a caller-given distance phrase. The sentence comes from visiting the
 * suggestion's variant. The action depends on whether a change is already applied: an applied
 * change offers Undo back to the earlier level, a suggested level offers a lock-sooner button, and
 * any other suggestion gets no action.
 */
#include "Velmorand/views/MissedLockTexts.hpp"

#include <variant>

#include "VelmorandCore/link/LockDistanceCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::LockSuggestion;
using VelmorandCore::Phase;

namespace {

// Looks up the English key and copies the result into a std::string, so each note field owns its
// text.
std::string text(std::string_view key) { return std::string(VelmorandCore::localized(key)); }

std::string sentence(const LockSuggestion& suggestion) {
    // Has one overload per suggestion alternative and no generic fallback, so std::visit will not
    // compile for a new alternative until it gets a sentence here.
    struct Sentence {
        std::string operator()(const LockSuggestion::NotWatching& notWatching) const {
            // Paused and grace get their own reasons. Disarmed and armed fall through to the
            // sentence below about waiting for the phone to come close.
            switch (notWatching.phase) {
                case Phase::paused:
                    return text("Velmorand wasn’t watching when you were farthest away: it was paused.");
                case Phase::grace:
                    return text(
                        "Velmorand wasn’t watching when you were farthest away: it was waiting after an unlock.");
                case Phase::disarmed:
                case Phase::armed: break;
            }
            return text(
                "Velmorand wasn’t watching when you were farthest away: it was waiting for your iPhone to come close "
                "first (it starts watching after about 5 seconds nearby).");
        }
        std::string operator()(const LockSuggestion::WatchLevelTooHigh&) const {
            return text(
                "Your iPhone’s signal was weak where you were, so Velmorand never started watching. Lowering the "
                "settings lets the computer watch while your iPhone is in your pocket.");
        }
        std::string operator()(const LockSuggestion::Raise&) const {
            return text(
                "Your iPhone’s signal got weak, but not weak enough to lock at your current setting. Locking a little "
                "sooner would have worked, and it still leaves room for when you’re sitting at your computer.");
        }
        std::string operator()(const LockSuggestion::NoSeparation&) const {
            return text(
                "Your iPhone’s signal didn’t drop enough to tell that you’d left. Changing the lock distance can’t "
                "fix that, so nothing was changed. The report is saved.");
        }
        std::string operator()(const LockSuggestion::NotEnoughData&) const {
            return text("There isn’t enough signal history yet. Walk away again and report it when you’re back.");
        }
        std::string operator()(const LockSuggestion::WouldHaveLocked&) const {
            return text(
                "The signal got weak enough to lock with your current settings. Check that Velmorand wasn’t paused "
                "and the computer wasn’t already locked.");
        }
    };
    return std::visit(Sentence{}, suggestion.value);
}

// Only two suggestions carry a level to offer: Raise gives its `to` and WatchLevelTooHigh gives
// its `lock`. Every other suggestion yields nullopt, so its note has no lock-sooner button.
std::optional<double> suggestedLockLevel(const LockSuggestion& suggestion) {
    if (const auto* raise = std::get_if<LockSuggestion::Raise>(&suggestion.value)) return raise->to;
    if (const auto* tooHigh = std::get_if<LockSuggestion::WatchLevelTooHigh>(&suggestion.value)) return tooHigh->lock;
    return std::nullopt;
}

}  // namespace

MissedLockRowShows missedLockRowShows(PhoneScanner::Link link,
                                      const std::optional<LockLearning::MissedLockResult>& result) {
    // Without a connected link the row is hidden, even if an earlier result exists.
    if (link != PhoneScanner::Link::connected) return MissedLockRowShows::nothing;
    return result ? MissedLockRowShows::note : MissedLockRowShows::reportButton;
}

std::string missedLockReportTitle() { return text("I walked away and it didn’t lock"); }

MissedLockNoteTexts missedLockNote(const LockLearning::MissedLockResult& result, const VelmorandCore::Settings& stored,
                                   const DistancePhrase& distance) {
    namespace Copy = VelmorandCore::LockDistanceCopy;
    // Dismiss is always filled in, while action stays none unless one of the branches below sets
    // it.
    MissedLockNoteTexts note{.sentence = sentence(result.suggestion), .dismiss = text("Dismiss")};
    // appliedBefore holds the settings from before the applied change. The undo button names that
    // earlier distance, while nowLine names the distance of the stored, current farThreshold.
    if (result.appliedBefore) {
        note.action = MissedLockNoteTexts::Action::undo;
        note.nowLine = Copy::nowLine(distance(stored.farThreshold));
        note.actionTitle = Copy::undoButton(distance(result.appliedBefore->farThreshold));
    } else if (const auto level = suggestedLockLevel(result.suggestion)) {
        note.action = MissedLockNoteTexts::Action::lockSooner;
        note.actionTitle = Copy::lockSoonerButton(distance(*level));
    }
    return note;
}

}  // namespace Velmorand
