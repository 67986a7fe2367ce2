#include "Velmorand/views/MissedLockTexts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Velmorand {
namespace {

using VelmorandCore::LockSuggestion;
using VelmorandCore::Phase;
using VelmorandCore::Settings;
using Action = MissedLockNoteTexts::Action;
using Result = LockLearning::MissedLockResult;

std::string phrase(double level) { return "about " + std::to_string(int(-level)) + " ft"; }

Settings stored(double lock) {
    Settings settings = Settings::standard();
    settings.farThreshold = lock;
    return settings;
}

TEST(MissedLockRow, ShowsNothingWhileTheLinkIsDownElseTheButtonOrTheNote) {
    using Link = PhoneScanner::Link;
    const Result result{.suggestion = LockSuggestion::NotEnoughData{}};
    EXPECT_EQ(missedLockRowShows(Link::connecting, result), MissedLockRowShows::nothing);
    EXPECT_EQ(missedLockRowShows(Link::scanning, std::nullopt), MissedLockRowShows::nothing);
    EXPECT_EQ(missedLockRowShows(Link::connected, std::nullopt), MissedLockRowShows::reportButton);
    EXPECT_EQ(missedLockRowShows(Link::connected, result), MissedLockRowShows::note);
    EXPECT_EQ(missedLockReportTitle(), "I walked away and it didn’t lock");
}

TEST(MissedLockNote, SentenceAndButtonFollowTheSuggestion) {
    const std::string waitingClose =
        "Velmorand wasn’t watching when you were farthest away: it was waiting for your iPhone to come close first "
        "(it starts watching after about 5 seconds nearby).";
    struct Case {
        LockSuggestion suggestion;
        std::string sentence;
        Action action;
        std::string title;
    };
    const Case cases[] = {
        {LockSuggestion::NotWatching{Phase::paused},
         "Velmorand wasn’t watching when you were farthest away: it was paused.", Action::none, ""},
        {LockSuggestion::NotWatching{Phase::grace},
         "Velmorand wasn’t watching when you were farthest away: it was waiting after an unlock.", Action::none, ""},
        {LockSuggestion::NotWatching{Phase::disarmed}, waitingClose, Action::none, ""},
        {LockSuggestion::NotWatching{Phase::armed}, waitingClose, Action::none, ""},
        {LockSuggestion::WatchLevelTooHigh{.near = -70, .watch = -73, .lock = -82},
         "Your iPhone’s signal was weak where you were, so Velmorand never started watching. Lowering the settings "
         "lets the computer watch while your iPhone is in your pocket.",
         Action::lockSooner, "Lock sooner (about 82 ft)"},
        {LockSuggestion::Raise{.to = -71, .watch = -58, .weakest = -80},
         "Your iPhone’s signal got weak, but not weak enough to lock at your current setting. Locking a little sooner "
         "would have worked, and it still leaves room for when you’re sitting at your computer.",
         Action::lockSooner, "Lock sooner (about 71 ft)"},
        {LockSuggestion::NoSeparation{.weakest = -70, .near = -65},
         "Your iPhone’s signal didn’t drop enough to tell that you’d left. Changing the lock distance can’t fix that, "
         "so nothing was changed. The report is saved.",
         Action::none, ""},
        {LockSuggestion::NotEnoughData{},
         "There isn’t enough signal history yet. Walk away again and report it when you’re back.", Action::none, ""},
        {LockSuggestion::WouldHaveLocked{},
         "The signal got weak enough to lock with your current settings. Check that Velmorand wasn’t paused and the "
         "computer wasn’t already locked.",
         Action::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggestion.text());
        const auto note = missedLockNote({.suggestion = c.suggestion}, stored(-80), phrase);
        EXPECT_EQ(note, (MissedLockNoteTexts{.sentence = c.sentence,
                                             .action = c.action,
                                             .nowLine = "",
                                             .actionTitle = c.title,
                                             .dismiss = "Dismiss"}));
    }
}

// Once applied, the note names the stored level now and offers the one from before; the
// sentence stays.
TEST(MissedLockNote, AppliedChangeOffersUndoToTheEarlierLevel) {
    const Result applied{.suggestion = LockSuggestion::Raise{.to = -71, .watch = -58, .weakest = -80},
                         .appliedBefore = stored(-80)};
    const auto note = missedLockNote(applied, stored(-71), phrase);
    EXPECT_EQ(note.action, Action::undo);
    EXPECT_EQ(note.nowLine, "Lock distance is now about 71 ft.");
    EXPECT_EQ(note.actionTitle, "Undo (back to about 80 ft)");
    EXPECT_EQ(note.sentence, missedLockNote({.suggestion = applied.suggestion}, stored(-80), phrase).sentence);
}

}  // namespace
}  // namespace Velmorand
