#include <gtest/gtest.h>

#include "VelmorandCore/engine/LevelUndo.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(LevelUndo, AFinishedDragElsewhereLeavesOneUndoStep) {
    LevelUndo undo;
    undo.begin(-75);
    EXPECT_EQ(undo.start, -75);
    undo.finish(-80);
    EXPECT_EQ(undo, (LevelUndo{std::nullopt, -75, -80}));
    EXPECT_EQ(undo.undoValue(-80), -75);
    EXPECT_EQ(undo.undoValue(-82), std::nullopt);  // changed again since

    // A drag that ends where it began keeps the earlier step.
    undo.begin(-80);
    undo.finish(-80);
    EXPECT_EQ(undo, (LevelUndo{std::nullopt, -75, -80}));

    // Finishing without a drag changes nothing.
    undo.finish(-60);
    EXPECT_EQ(undo, (LevelUndo{std::nullopt, -75, -80}));

    undo.begin(-80);
    undo.clear();
    EXPECT_EQ(undo, (LevelUndo{-80, std::nullopt, std::nullopt}));
    EXPECT_EQ(undo.undoValue(-80), std::nullopt);
}

TEST(LevelUndo, NothingToGoBackToWhenTheStepLeadsNowhere) {
    // A drag there and back leaves a step whose previous level equals the current one.
    LevelUndo undo{std::nullopt, -75, -75};
    EXPECT_EQ(undo.undoValue(-75), std::nullopt);

    // NaN differs from every level, so it ends a drag with a step that is never offered.
    LevelUndo nan;
    nan.begin(-75);
    nan.finish(kNaN);
    EXPECT_EQ(nan.previous, -75);
    EXPECT_EQ(nan.undoValue(kNaN), std::nullopt);
}
