#include <gtest/gtest.h>

#include "VelmorandCore/link/LockDistanceCopy.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(LockDistanceCopy, DistanceGoesInAsText) {
    EXPECT_EQ(LockDistanceCopy::movedLine("about 20 ft"), "Was about 20 ft");
    EXPECT_EQ(LockDistanceCopy::nowLine("About 15 ft"), "Lock distance is now About 15 ft.");
    EXPECT_EQ(LockDistanceCopy::lockSoonerButton("About 15 ft"), "Lock sooner (About 15 ft)");
    EXPECT_EQ(LockDistanceCopy::undoButton("About 6 m"), "Undo (back to About 6 m)");
    EXPECT_EQ(LockDistanceCopy::undoButton("%@ %lld"), "Undo (back to %@ %lld)");  // never a format
    for (const auto key : {"Was %@", "Lock distance is now %@.", "Lock sooner (%@)", "Undo (back to %@)"}) {
        EXPECT_TRUE(hasTranslatorNote(key)) << key;
    }
}
