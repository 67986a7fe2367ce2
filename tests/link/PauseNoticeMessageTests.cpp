#include <gtest/gtest.h>

#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {
using Kind = PauseNoticeMessage::Kind;
using I = PauseInitiator;
}  // namespace

TEST(PauseNoticeMessage, EncodesAndDecodes) {
    struct Case {
        PauseNoticeMessage message;
        const char* bytes;
    };
    const Case cases[] = {
        {{Kind::reminder, 60, I::mac, ""}, "0B 01 03 00 3C 00"},
        {{Kind::started, 0, I::app, "CI"}, "0B 01 01 00 00 02 43 49"},
        {{Kind::ended, 1'440, I::phone, ""}, "0B 01 02 05 A0 01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.encode(), hex(c.bytes)) << c.bytes;
        EXPECT_EQ(PauseNoticeMessage::decode(hex(c.bytes)), c.message) << c.bytes;
    }
    EXPECT_EQ((PauseNoticeMessage{Kind::ended, 100'000, I::mac, ""}.encode()), hex("0B 01 02 FF FF 00"));
    EXPECT_EQ((PauseNoticeMessage{Kind::ended, -1, I::mac, ""}.encode()), hex("0B 01 02 00 00 00"));
    EXPECT_EQ(PauseNoticeMessage::make({Kind::started, 5, I::app, "\tCI\t"}).label, "CI");
}

TEST(PauseNoticeMessage, RefusesWhatANoticeCannotBe) {
    const char* const bad[] = {
        "0B 01 00 00 3C 00",     // kind 0
        "0B 01 04 00 3C 00",     // kind 4
        "0B 01 03 00 3C 03",     // initiator 3
        "0B 01 03 00 3C",        // 5 bytes
        "0A 01 03 00 3C 00",     // the status's tag
        "0B 01 03 00 3C 00 20",  // label of a space
    };
    for (const auto* frame : bad) EXPECT_FALSE(PauseNoticeMessage::decode(hex(frame))) << frame;
}
