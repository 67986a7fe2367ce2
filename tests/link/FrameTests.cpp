/*
 * Round-trips one sample of every link frame type through a shared check. The check encodes the
 * frame, requires its first byte to be the type's static tag, requires decode of those bytes to
 * give back an equal value, and requires decode to refuse the bytes once the tag is altered. Types
 * that also satisfy VersionedFrame must carry their version in the second byte and refuse a
 * changed version. The samples sit in a std::tuple so that std::apply can expand them into one
 * checkFrame call per concrete type.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseRequestMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/link/SetupStateMessage.hpp"
#include "VelmorandCore/link/UsageSummaryMessage.hpp"

using namespace VelmorandCore;

namespace {

// What every frame type promises: its tag (and version) lead its bytes, the bytes read back
// to the same value, and another tag or version is refused.
template <Frame F>
void checkFrame(const F& frame) {
    // The tag in the trace tells which tuple element failed, since all the calls come from the
    // single fold in the test.
    SCOPED_TRACE(::testing::Message() << "tag " << static_cast<int>(F::messageType));
    const auto bytes = frame.encode();
    // At least a tag and one more byte are needed before bytes[1] is read, and the assertion
    // returns early instead of indexing past the end.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], F::messageType);
    EXPECT_EQ(F::decode(bytes), frame);

    auto otherTag = bytes;
    // Flipping the top bit always gives a byte that differs from the real tag, whatever that tag
    // is.
    otherTag[0] ^= 0x80;
    EXPECT_EQ(F::decode(otherTag), std::nullopt);

    // The version check is decided at compile time, so frames without a version byte skip it
    // entirely.
    if constexpr (VersionedFrame<F>) {
        EXPECT_EQ(bytes[1], F::messageVersion);
        auto otherVersion = bytes;
        // Incrementing the version byte gives a neighbouring version; decode must refuse versions
        // newer than its own as well as the wrong tag.
        ++otherVersion[1];
        EXPECT_EQ(F::decode(otherVersion), std::nullopt);
    }
}

}  // namespace

TEST(Frame, EveryFrameLeadsWithItsTagAndReadsBack) {
    using Direction = ReportPacket::Direction;
    // One sample per frame type; both directions of ReportFrame are listed, because each direction
    // is its own type with its own tag.
    const std::tuple frames{
        MacLockMessage{0x1234, "Studio"},
        FeedbackAck{0x1234},
        MacOutcomeMessage{7, FeedbackOutcome::movedFarther(4)},
        MacHello{{11, 0}},
        UsageSummaryMessage{{1234, 17, 300, 92, 40}},
        HeadsUpMessage{HeadsUpMessage::Kind::answered, 9},
        LockResultMessage{LockResultMessage::Result::alreadyLocked},
        ReportFrame<Direction::macToPhone>{{7, ReportPacket::Chunk{2, {0xAA}}}},
        MacSettingsState{.lockNotice = true, .lockLevel = -75, .ackedSeq = 3, .macName = "Mac"},
        PauseStatusMessage{.isPaused = true, .minutesLeft = 42, .initiator = PauseInitiator::app, .label = "CI"},
        PauseNoticeMessage{PauseNoticeMessage::Kind::reminder, 60, PauseInitiator::mac, ""},
        PhoneHello{{11, 0}},
        LockFeedbackMessage{0x1234, LockVerdict::good},
        SetupStateMessage{SetupProgress::finished},
        HeadsUpAnswerMessage{HeadsUpAnswerMessage::Answer::pause, 9},
        LockRequestMessage{},
        ReportFrame<Direction::phoneToMac>{{7, ReportPacket::Resend{{1, 2}}}},
        FollowUpAnswerMessage{FollowUpAnswerMessage::Answer::undoWarning, 0x1234},
        PauseRequestMessage{PauseRequestMessage::Extend{30}},
        SettingsRequest{9, SettingsRequest::Kind::change({SettingsChange::LockLevel{-75}})},
    };
    // The comma fold calls checkFrame once per element in tuple order, instantiating the template
    // for each frame type.
    std::apply([](const auto&... frame) { (checkFrame(frame), ...); }, frames);
}
