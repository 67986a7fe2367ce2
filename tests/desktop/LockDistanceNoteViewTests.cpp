#include <gtest/gtest.h>

#include <QApplication>

#include "Velmorand/views/qt/LockDistanceCard.hpp"
#include "views/LockDistanceNoteWorld.hpp"

namespace Velmorand {
namespace {

using VelmorandCore::LockVerdict;
using VelmorandCore::Seconds;

using LockDistanceNoteView = test::LockDistanceNoteWorld;

// Nothing observable changes when a learned change's day to undo it runs out, yet the note and
// its Undo go then, not at the next unrelated change.
TEST_F(LockDistanceNoteView, ALearnedNoteGoesWhenItsChangeCanNoLongerBeUndone) {
    storeLedger({lockOf(1, "idleAway", -70)});
    launch().handleFeedback(1, LockVerdict::mistake);
    LockDistanceNote note(world.loop(), this->note());
    ASSERT_FALSE(note.isHidden());
    EXPECT_TRUE(note.text().startsWith("At ")) << note.text().toStdString();

    world.runFor(Seconds(23 * 3600));
    QApplication::processEvents();
    EXPECT_FALSE(note.isHidden());
    world.runFor(Seconds(3600) + LockDistanceNote::recheckPeriod);
    QApplication::processEvents();
    EXPECT_TRUE(note.isHidden());
}

}  // namespace
}  // namespace Velmorand
