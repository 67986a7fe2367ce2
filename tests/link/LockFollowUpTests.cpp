#include <gtest/gtest.h>

#include <vector>

#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/support/Strings.hpp"

using namespace VelmorandCore;

namespace {
using Case = FeedbackOutcome::Case;
using Bytes = std::vector<std::uint8_t>;
}  // namespace

TEST(LockFollowUp, CopyForEachOutcome) {
    EXPECT_EQ(LockFollowUp::make(FeedbackOutcome::of(Case::thanks)), std::nullopt);

    struct Step {
        std::int64_t by;
        const char* ending;
    };
    for (const auto& s : {Step{1, "a little farther away."}, Step{4, "a little farther away."},
                          Step{5, "until your iPhone is farther away."}, Step{9, "until your iPhone is farther away."},
                          Step{10, "a lot farther away."}, Step{30, "a lot farther away."}}) {
        const auto followUp = LockFollowUp::make(FeedbackOutcome::movedFarther(s.by));
        ASSERT_TRUE(followUp);
        EXPECT_EQ(followUp->title, "Lock distance moved farther out");
        EXPECT_TRUE(followUp->body.ends_with(s.ending)) << s.by << ": " << followUp->body;
        EXPECT_TRUE(followUp->offersUndo);
        EXPECT_EQ(followUp->subject, FollowUpSubject::lockDistance);
    }

    const auto later = LockFollowUp::make(FeedbackOutcome::of(Case::warningLater));
    EXPECT_EQ(later->subject, FollowUpSubject::earlyWarning);
    EXPECT_FALSE(later->offersUndo);

    const auto cannot = LockFollowUp::make(FeedbackOutcome::of(Case::cannotUndo));
    const auto cannotWarning = LockFollowUp::make(FeedbackOutcome::of(Case::cannotUndoWarning));
    EXPECT_EQ(cannot->title, "Couldn\u2019t undo");
    EXPECT_EQ(cannot->title, cannotWarning->title);
    EXPECT_NE(cannot->body, cannotWarning->body);

    // Every other outcome has copy, no Undo and no subject.
    for (Case kind : {Case::alreadyFarEnough, Case::noReading, Case::unchanged, Case::testNotice, Case::notApplied,
                      Case::undone, Case::warningUndone}) {
        const auto followUp = LockFollowUp::make(FeedbackOutcome::of(kind));
        ASSERT_TRUE(followUp) << toText(kind);
        EXPECT_FALSE(followUp->title.empty() || followUp->body.empty());
        EXPECT_FALSE(followUp->offersUndo);
        EXPECT_EQ(followUp->subject, std::nullopt);
    }
    EXPECT_EQ(LockFollowUp::undoUnreachable().title, "Couldn\u2019t undo");
    EXPECT_NE(LockFollowUp::undoUnreachable().body, LockFollowUp::warningUndoUnreachable().body);
}

TEST(LockFollowUp, EveryTextHasATranslatorNote) {
    const auto inTable = [](std::string_view text) {
        for (const auto& entry : stringsTable()) {
            if (entry.key == text) return !entry.note.empty();
        }
        return false;
    };
    std::vector<LockFollowUp> all{LockFollowUp::undoUnreachable(), LockFollowUp::warningUndoUnreachable()};
    for (int i = 1; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        for (std::int64_t by : {1, 5, 10}) {
            all.push_back(*LockFollowUp::make(FeedbackOutcome{static_cast<Case>(i), by}));
        }
    }
    for (const auto& followUp : all) {
        EXPECT_TRUE(inTable(followUp.title)) << followUp.title;
        EXPECT_TRUE(inTable(followUp.body)) << followUp.body;
    }
    EXPECT_TRUE(inTable(LockFollowUp::undoTitle()));
    EXPECT_TRUE(inTable(LockFollowUp::keepTitle()));
}

TEST(FollowUpActions, DependOnTheComputersVersion) {
    const auto moved = *LockFollowUp::make(FeedbackOutcome::movedFarther(3));
    const auto later = *LockFollowUp::make(FeedbackOutcome::of(Case::warningLater));
    const auto undone = *LockFollowUp::make(FeedbackOutcome::of(Case::undone));
    EXPECT_EQ(FollowUpActions::forFollowUp(moved, 11), FollowUpActions::undoAndKeep(FollowUpSubject::lockDistance));
    EXPECT_EQ(FollowUpActions::forFollowUp(moved, 10), FollowUpActions::undo());
    EXPECT_EQ(FollowUpActions::forFollowUp(later, 11), FollowUpActions::undoAndKeep(FollowUpSubject::earlyWarning));
    EXPECT_EQ(FollowUpActions::forFollowUp(later, 10), FollowUpActions::none());
    EXPECT_EQ(FollowUpActions::forFollowUp(undone, 11), FollowUpActions::none());

    EXPECT_EQ(FollowUpActions::undoAndKeep(FollowUpSubject::earlyWarning).categoryIdentifier(),
              "com.velmorand.ios.locked.followup.keep.warning");
    EXPECT_EQ(FollowUpActions::undoAndKeep(FollowUpSubject::lockDistance).categoryIdentifier(),
              "com.velmorand.ios.locked.followup.keep.distance");
    EXPECT_EQ(FollowUpActions::undo().categoryIdentifier(), "com.velmorand.ios.locked.followup");
    EXPECT_EQ(FollowUpActions::none().categoryIdentifier(), std::nullopt);
    EXPECT_EQ(fromRaw<FollowUpSubject>(3), std::nullopt);
}

TEST(FollowUpAnswerMessage, Frames) {
    using Answer = FollowUpAnswerMessage::Answer;
    EXPECT_EQ((FollowUpAnswerMessage{Answer::keep, 0x0102}.encode()), (Bytes{0x19, 0x01, 0x01, 0x01, 0x02}));
    EXPECT_EQ((FollowUpAnswerMessage{Answer::undoWarning, 0xFFFF}.encode()), (Bytes{0x19, 0x01, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(FollowUpAnswerMessage::decode(Bytes{0x19, 0x01, 0x02, 0xFF, 0xFF}),
              (FollowUpAnswerMessage{Answer::undoWarning, 0xFFFF}));
    const Bytes bad[] = {{0x19, 0x01, 0x01, 0x01},       {0x19, 0x01, 0x01, 0x01, 0x02, 0x00},
                         {0x18, 0x01, 0x01, 0x01, 0x02}, {0x19, 0x02, 0x01, 0x01, 0x02},
                         {0x19, 0x01, 0x00, 0x01, 0x02}, {0x19, 0x01, 0x03, 0x01, 0x02}};
    for (const auto& frame : bad) EXPECT_EQ(FollowUpAnswerMessage::decode(frame), std::nullopt);
    EXPECT_EQ(fromRaw<Answer>(1), Answer::keep);
    EXPECT_EQ(fromRaw<Answer>(2), Answer::undoWarning);
    EXPECT_EQ(fromRaw<Answer>(3), std::nullopt);
    EXPECT_FALSE(FollowUpAnswerMessage::isSupported(10));
    EXPECT_TRUE(FollowUpAnswerMessage::isSupported(11));
}
