#include "Velmorand/views/LockDistanceNoteModel.hpp"

#include <gtest/gtest.h>

#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/engine/IdleLockState.hpp"
#include "views/LockDistanceNoteWorld.hpp"

namespace Velmorand {
namespace {

using Kind = LockDistanceNoteModel::Kind;
using LockDistance::Units;
using VelmorandCore::FastDropState;
using VelmorandCore::IdleLockState;
using VelmorandCore::LevelUndo;
using VelmorandCore::LockVerdict;

class LockDistanceNoteTest : public test::LockDistanceNoteWorld {
protected:
    void setLevels(double watch, double lock) {
        auto settings = preferences.engine().value();
        settings.nearThreshold = watch;
        settings.farThreshold = lock;
        preferences.setEngine(settings);
    }
    std::optional<Kind> kind(const LockDistanceNoteModel& model) {
        const auto line = model.line();
        return line ? std::optional(line->kind) : std::nullopt;
    }
    // A mistaken fast-drop lock and a mistaken idle lock, both learned from just now.
    void learnBothRules() {
        storeLedger({lockOf(1, "fastDrop", -75, traceFalling(25)), lockOf(2, "idleAway", -70)});
        launch().handleFeedback(1, LockVerdict::mistake);
        learning->handleFeedback(2, LockVerdict::mistake);
    }
};

TEST_F(LockDistanceNoteTest, UndoOfADragPutsBothLevelsBackAndHidesTheNote) {
    launch();
    setLevels(-65, -75);
    undo.set({.start = std::nullopt, .previous = -75, .after = -70});
    setLevels(-60, -70);
    for (const bool learned : {true, false}) {
        auto model = note(learned);
        EXPECT_EQ(model.line(), (LockDistanceNoteModel::Line{
                                    .kind = Kind::slider,
                                    .text = "Was " + LockDistance::distancePhrase(-75, Units::metres),
                                    .button = "Undo",
                                }));
    }
    auto model = note();
    model.undo(Kind::slider);
    EXPECT_EQ(preferences.engine().value().farThreshold, -75);
    EXPECT_EQ(preferences.engine().value().nearThreshold, -65);
    EXPECT_EQ(undo.value(), LevelUndo{});
    EXPECT_EQ(model.line(), std::nullopt);
}

TEST_F(LockDistanceNoteTest, TheSliderNoteGoesWhenTheLevelMovedByOtherMeans) {
    launch();
    setLevels(-45, -75);
    undo.set({.start = std::nullopt, .previous = -75, .after = -62});
    setLevels(-40, -62);
    auto model = note();
    ASSERT_EQ(kind(model), Kind::slider);
    model.undo(Kind::slider);
    EXPECT_EQ(preferences.engine().value().nearThreshold, -53);  // keeps the 22 dB it had, under -40

    undo.set({.start = std::nullopt, .previous = -62, .after = -75});
    setLevels(-50, -68);  // the phone or learning moved it
    EXPECT_EQ(model.line(), std::nullopt);
    model.undo(Kind::slider);
    EXPECT_EQ(preferences.engine().value().farThreshold, -68);
}

// Each note's Undo takes back the change it names, and only that one.
TEST_F(LockDistanceNoteTest, IdleRuleNoteUndoesTheIdleRuleAndLeavesTheFastDrop) {
    learnBothRules();
    const auto fastDrop = learning->fastDropState().value().rule;
    ASSERT_TRUE(learning->fastDropState().value().undoableAdjustment(now()));
    auto model = note();
    const auto line = model.line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->kind, Kind::idleRule);
    EXPECT_EQ(line->text, "At " + shortTimeFormatter("en_US", "UTC")(now()) +
                              ", you said you were still at your computer, so Velmorand now needs a bigger fall in "
                              "signal before it locks while you are away from the keyboard.");

    model.undo(Kind::idleRule);
    EXPECT_EQ(learning->idleLockState().value().drop, IdleLockState::defaultDrop);
    EXPECT_EQ(storedValue<IdleLockState>("idleLockState")->drop, IdleLockState::defaultDrop);
    EXPECT_EQ(learning->fastDropState().value().rule, fastDrop);
    EXPECT_EQ(lastNote(), "# learning: undone by the user; the idle rule needs the same fall as before (lock 2)");
    EXPECT_EQ(kind(model), Kind::fastDrop);

    model.undo(Kind::fastDrop);
    EXPECT_EQ(learning->fastDropState().value().rule.drop, 21);
    EXPECT_EQ(model.line(), std::nullopt);
    EXPECT_EQ(learning->learning().value().pausedUntil, std::nullopt);
}

TEST_F(LockDistanceNoteTest, LearnedNotesGoByKindAndOnlyWhereTheHostShowsThem) {
    storeValue("presenceProfile", unlockSamples(-60, 12));
    storeLedger({lockOf(9, "signalFar", -62, traceFalling(25)), lockOf(2, "idleAway", -70)});
    launch().handleFeedback(9, LockVerdict::mistake);
    learning->handleFeedback(2, LockVerdict::mistake);
    ASSERT_TRUE(learning->undoableNudge());
    ASSERT_TRUE(learning->undoableIdleAdjustment());
    EXPECT_EQ(note(false).line(), std::nullopt);

    auto model = note();
    EXPECT_EQ(kind(model), Kind::nudge);
    model.undo(Kind::fastDrop);  // a stale fast-drop Undo must not take back the nudge
    EXPECT_TRUE(learning->undoableNudge());
    model.undo(Kind::nudge);
    EXPECT_FALSE(learning->undoableNudge());
    EXPECT_EQ(kind(model), Kind::idleRule);
}

TEST_F(LockDistanceNoteTest, ALearnedChangeFromAnEarlierDayNamesTheDay) {
    learnBothRules();
    world.runFor(VelmorandCore::Seconds(20 * 3600));
    const auto line = note().line();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text.starts_with("On ")) << line->text;
}

}  // namespace
}  // namespace Velmorand
