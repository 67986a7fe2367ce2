#include <gtest/gtest.h>

#include <vector>

#include "VelmorandCore/link/MacOutcomeMessage.hpp"

using namespace VelmorandCore;

namespace {

using Case = FeedbackOutcome::Case;
using Bytes = std::vector<std::uint8_t>;

}  // namespace

TEST(MacOutcomeMessage, Frames) {
    EXPECT_EQ((MacOutcomeMessage{0x1234, FeedbackOutcome::movedFarther(7)}.encode()),
              (Bytes{0x05, 0x01, 0x12, 0x34, 0x02, 0x07}));
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::of(Case::warningLater)}.encode()),
              (Bytes{0x05, 0x01, 0x00, 0x01, 0x0A, 0x00}));
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::movedFarther(-3)}.encode())[5], 0);
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::movedFarther(400)}.encode())[5], 255);

    for (int i = 0; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        const auto kind = static_cast<Case>(i);
        const MacOutcomeMessage message{
            0xBEEF, kind == Case::movedFarther ? FeedbackOutcome::movedFarther(30) : FeedbackOutcome::of(kind)};
        EXPECT_EQ(MacOutcomeMessage::decode(message.encode()), message) << toText(kind);
    }
}

TEST(MacOutcomeMessage, RefusesAnythingElse) {
    const Bytes bad[] = {
        {0x05, 0x01, 0x00, 0x01, 0x01},              // 5 bytes
        {0x05, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00},  // 7 bytes
        {0x06, 0x01, 0x00, 0x01, 0x01, 0x00},        // tag
        {0x05, 0x02, 0x00, 0x01, 0x01, 0x00},        // version
        {0x05, 0x01, 0x00, 0x01, 0x00, 0x00},        // code 0
        {0x05, 0x01, 0x00, 0x01, 0x0D, 0x00},        // code 13
        {0x05, 0x01, 0x00, 0x01, 0x02, 0x00},        // moved by 0
        {0x05, 0x01, 0x00, 0x01, 0x02, 0x1F},        // moved by 31
        {0x05, 0x01, 0x00, 0x01, 0x03, 0x01},        // an amount on a case without one
        {},
    };
    for (const auto& frame : bad) EXPECT_EQ(MacOutcomeMessage::decode(frame), std::nullopt);
}
