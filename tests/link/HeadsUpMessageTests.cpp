/*
 * Pins the wire layout of the heads-up frame and its answer frame, checks that each decoder
 * refuses any byte string it does not fully recognise, and checks the minimum peer version each
 * kind or answer needs. The version table is also compared with the senders' PeerVersionGate
 * entries, so the two cannot drift apart.
 */
#include <gtest/gtest.h>

#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/PeerVersionGate.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {
using Kind = HeadsUpMessage::Kind;
using Answer = HeadsUpAnswerMessage::Answer;
}  // namespace

// Layout: tag 0C, version 01, one kind byte (warning 1, cancel 2, answered 3, ignored 4), then the
// id as two big-endian bytes, so id 0x0100 is written "01 00".
TEST(HeadsUpMessage, FrameCarriesKindAndId) {
    const struct {
        HeadsUpMessage message;
        const char* frame;
    } cases[] = {
        {{Kind::warning, 0x1234}, "0C 01 01 12 34"},
        {{Kind::cancel, 1}, "0C 01 02 00 01"},
        {{Kind::answered, 0xFFFF}, "0C 01 03 FF FF"},
        {{Kind::ignored, 0x0100}, "0C 01 04 01 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.encode(), hex(c.frame));
        EXPECT_EQ(HeadsUpMessage::decode(hex(c.frame)), c.message) << c.frame;
    }
}

// The answer frame uses tag 15 with the same shape; for example "15 01 04 00 01" reads as
// dontLockThisTime for id 1.
TEST(HeadsUpAnswerMessage, FrameCarriesAnswerAndId) {
    EXPECT_EQ(HeadsUpAnswerMessage::decode(hex("15 01 04 00 01")), (HeadsUpAnswerMessage{Answer::dontLockThisTime, 1}));
    EXPECT_EQ((HeadsUpAnswerMessage{Answer::stillHere, 0xBEEF}).encode(), hex("15 01 02 BE EF"));
    for (const Answer answer : {Answer::lockNow, Answer::stillHere, Answer::pause, Answer::dontLockThisTime}) {
        const HeadsUpAnswerMessage message{answer, 42};
        EXPECT_EQ(HeadsUpAnswerMessage::decode(message.encode()), message);
    }
}

// The refused frames are, in order: kind 5, kind 0, version 2, the other frame's tag, one byte
// short, one byte extra, and empty input.
TEST(HeadsUpFrames, DecodersRefuseAnythingElse) {
    for (const auto* frame : {"0C 01 05 00 07", "0C 01 00 00 07", "0C 02 01 00 07", "15 01 01 00 07", "0C 01 01 00",
                              "0C 01 01 00 07 00", ""}) {
        EXPECT_EQ(HeadsUpMessage::decode(hex(frame)), std::nullopt) << frame;
    }
    for (const auto* frame : {"15 01 05 00 07", "15 01 00 00 07", "15 02 01 00 07", "0C 01 01 00 07", "15 01 01 00",
                              "15 01 01 00 07 00", ""}) {
        EXPECT_EQ(HeadsUpAnswerMessage::decode(hex(frame)), std::nullopt) << frame;
    }
}

// Each kind is refused at one below its minimum and accepted at the minimum, which pins the exact
// boundary; answered and ignored need version 8.
TEST(HeadsUpFrames, PeerVersionGates) {
    const struct {
        Kind kind;
        std::uint8_t minimum;
    } kinds[] = {{Kind::warning, 6}, {Kind::cancel, 6}, {Kind::answered, 8}, {Kind::ignored, 8}};
    for (const auto& k : kinds) {
        EXPECT_EQ(HeadsUpMessage::minimumPeerVersion(k.kind), k.minimum);
        EXPECT_FALSE(HeadsUpMessage::isSupported(k.kind, k.minimum - 1));
        EXPECT_TRUE(HeadsUpMessage::isSupported(k.kind, k.minimum));
    }
    // Without a kind, isSupported asks whether the peer can take heads-up frames at all, which
    // starts at version 6, the lowest minimum of any kind.
    EXPECT_FALSE(HeadsUpMessage::isSupported(5));
    EXPECT_TRUE(HeadsUpMessage::isSupported(6));

    const struct {
        Answer answer;
        std::uint8_t minimum;
    } answers[] = {{Answer::lockNow, 6}, {Answer::stillHere, 6}, {Answer::pause, 6}, {Answer::dontLockThisTime, 7}};
    for (const auto& a : answers) {
        EXPECT_EQ(HeadsUpAnswerMessage::minimumPeerVersion(a.answer), a.minimum);
        EXPECT_FALSE(HeadsUpAnswerMessage::isSupported(a.answer, a.minimum - 1));
        EXPECT_TRUE(HeadsUpAnswerMessage::isSupported(a.answer, a.minimum));
    }

    // The senders' gate table agrees with the frames.
    EXPECT_EQ(minimumPeerVersion(PeerVersionGate::headsUpFrames), HeadsUpMessage::minimumPeerVersion());
    // The outcome gate must equal the minimum for answered, the first kind that reports how a
    // warning ended.
    EXPECT_EQ(minimumPeerVersion(PeerVersionGate::headsUpOutcomeFrames),
              HeadsUpMessage::minimumPeerVersion(Kind::answered));
}
