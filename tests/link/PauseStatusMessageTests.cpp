#include <gtest/gtest.h>

#include <string>

#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {
using I = PauseInitiator;
}

TEST(PauseStatusMessage, EncodesFlagsMinutesInitiatorAndLabel) {
    struct Case {
        PauseStatusMessage message;
        const char* bytes;
    };
    const Case cases[] = {
        {{.isPaused = true, .minutesLeft = 42, .keepAwake = true, .initiator = I::app, .label = "CI"},
         "0A 01 07 00 2A 02 43 49"},
        {{}, "0A 01 00 00 00 00"},
        {{.isPaused = true, .minutesLeft = 0}, "0A 01 03 00 00 00"},  // present, though 0
        {{.isPaused = true, .minutesLeft = 70'000, .initiator = I::phone}, "0A 01 03 FF FF 01"},
        {{.isPaused = true, .minutesLeft = -5}, "0A 01 03 00 00 00"},
        {{.isPaused = true, .minutesLeft = 300, .keepAwake = true, .endsWhenBack = true}, "0A 01 0F 01 2C 00"},
        {{.isPaused = true}, "0A 01 01 00 00 00"},  // open-ended
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.encode(), hex(c.bytes)) << c.bytes;
    }
}

TEST(PauseStatusMessage, OnlyMakingPutsTheLabelInNormalForm) {
    const PauseStatusMessage raw{.isPaused = true, .label = " Build\nbot  "};
    EXPECT_EQ(PauseStatusMessage::make(raw).label, "Buildbot");
    EXPECT_EQ(raw.encode(), hex("0A 01 01 00 00 00") + utf8(" Build\nbot  "));  // written as it stands
    EXPECT_EQ(PauseStatusMessage::make({.label = "abcdefghijklmnopq"}).label, "abcdefghijklmnop");
}

TEST(PauseStatusMessage, Decodes) {
    struct Case {
        const char* bytes;
        PauseStatusMessage message;
    };
    const Case cases[] = {
        {"0A 01 07 00 2A 02 43 49",
         {.isPaused = true, .minutesLeft = 42, .keepAwake = true, .initiator = I::app, .label = "CI"}},
        {"0A 01 00 00 00 00", {}},
        {"0A 01 F3 01 00 00", {.isPaused = true, .minutesLeft = 256}},  // upper flag bits ignored
        {"0A 01 0D 12 34 01", {.isPaused = true, .keepAwake = true, .endsWhenBack = true, .initiator = I::phone}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PauseStatusMessage::decode(hex(c.bytes)), c.message) << c.bytes;
    }
    const auto sixteen = hex("0A 01 01 00 00 02") + utf8(std::string(16, 'x'));
    EXPECT_EQ(PauseStatusMessage::decode(sixteen)->label, std::string(16, 'x'));
}

TEST(PauseStatusMessage, RefusesWhatAStatusCannotBe) {
    const char* const bad[] = {
        "0A 01 01 00 00",              // 5 bytes
        "0B 01 01 00 00 00",           // another tag
        "0A 02 01 00 00 00",           // another version
        "0A 01 01 00 00 03",           // no such initiator
        "0A 01 01 00 00 02 43 20",     // label ends with a space
        "0A 01 01 00 00 02 43 0A 49",  // line feed in the label
        "0A 01 01 00 00 02 43 FF",     // not UTF-8
    };
    for (const auto* frame : bad) EXPECT_FALSE(PauseStatusMessage::decode(hex(frame))) << frame;
    EXPECT_FALSE(PauseStatusMessage::decode(hex("0A 01 01 00 00 02") + utf8(std::string(17, 'x'))));  // 23 bytes
}
