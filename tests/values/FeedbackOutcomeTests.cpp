#include <gtest/gtest.h>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"

using namespace VelmorandCore;

namespace {

using Case = FeedbackOutcome::Case;

}  // namespace

TEST(FeedbackOutcome, KeyedJsonForm) {
    EXPECT_EQ(*encodeJson(FeedbackOutcome::of(Case::thanks)), R"({"thanks":{}})");
    EXPECT_EQ(*encodeJson(FeedbackOutcome::movedFarther(4)), R"({"movedFarther":{"by":4}})");
    EXPECT_EQ(*encodeJson(FeedbackOutcome::of(Case::cannotUndoWarning)), R"({"cannotUndoWarning":{}})");
    for (int i = 0; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        const auto outcome = FeedbackOutcome{static_cast<Case>(i), i == 1 ? 7 : 0};
        EXPECT_EQ(decodeJson<FeedbackOutcome>(*encodeJson(outcome)), outcome) << i;
    }
    EXPECT_EQ(decodeJson<FeedbackOutcome>(R"({"movedFarther":{"by":45}})"), FeedbackOutcome::movedFarther(45));
    EXPECT_EQ(decodeJson<FeedbackOutcome>(R"({"undone":{"by":3},"other":1})"), FeedbackOutcome::of(Case::undone));
    for (const char* bad : {R"({"thanks":{},"undone":{}})", "{}", R"({"Thanks":{}})", R"({"thanks":1})",
                            R"({"movedFarther":{}})", R"({"movedFarther":{"by":1.5}})", R"(["thanks"])"}) {
        EXPECT_FALSE(decodeJson<FeedbackOutcome>(bad)) << bad;
    }
    EXPECT_NE(FeedbackOutcome::movedFarther(3), FeedbackOutcome::movedFarther(4));
    EXPECT_EQ((FeedbackOutcome{Case::thanks, 3}), FeedbackOutcome::of(Case::thanks));
}

TEST(FeedbackOutcome, OnlyNewsIsWorthSending) {
    for (int i = 0; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        const auto kind = static_cast<Case>(i);
        const bool quiet = kind == Case::thanks || kind == Case::alreadyFarEnough || kind == Case::noReading ||
                           kind == Case::unchanged;
        EXPECT_EQ(FeedbackOutcome::of(kind).isWorthSending(), !quiet) << toText(kind);
    }
}
