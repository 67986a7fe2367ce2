#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

// Not paused, lock notice and learning on, -75 dBm, near, watching, request 3 acknowledged.
MacSettingsState reference() {
    return MacSettingsState::make({
        .lockNotice = true,
        .learnFromFeedback = true,
        .lockLevel = -75,
        .distance = MacDistance::near,
        .activity = MacActivity::watching,
        .ackedSeq = 3,
        .macName = "Mac",
    });
}

const std::string fixedPart = "04 02 06 B5 01 01 03 00 00 00 00";

}  // namespace

TEST(MacSettingsState, EncodesAndDecodesTheReferenceState) {
    const auto bytes = hex(fixedPart + " 4D 61 63");
    EXPECT_EQ(reference().encode(40), bytes);
    EXPECT_EQ(reference().encode(), bytes);
    EXPECT_EQ(MacSettingsState::decode(bytes), reference());
}

TEST(MacSettingsState, LearnedChangeIsWholeSecondsSince1970) {
    auto state = reference();
    state.learnedChangeAt = Date::fromUnix(1'700'000'000.9);
    const auto made = MacSettingsState::make(state);
    EXPECT_EQ(made.learnedChangeAt, Date::fromUnix(1'700'000'000));
    EXPECT_EQ(made.encode(0), hex("04 02 06 B5 01 01 03 65 53 F1 00"));
    EXPECT_EQ(MacSettingsState::decode(made.encode()), made);

    // A date set on the field directly is written truncated and held to 32 bits.
    struct Case {
        double unixSeconds;
        const char* bytes;
    };
    const Case cases[] = {
        {1.9, "00 00 00 01"}, {-5, "00 00 00 00"}, {kNaN, "00 00 00 00"}, {5e9, "FF FF FF FF"}, {kInf, "FF FF FF FF"},
    };
    for (const auto& c : cases) {
        state.learnedChangeAt = Date::fromUnix(c.unixSeconds);
        EXPECT_EQ(state.encode(0), hex("04 02 06 B5 01 01 03 " + std::string(c.bytes))) << c.unixSeconds;
    }
}

TEST(MacSettingsState, NameIsPutInNormalFormAndCutToTheLimit) {
    const std::string letters(39, 'a');
    struct Case {
        std::string name;
        std::int64_t limit;
        std::string written;
    };
    const Case cases[] = {
        {letters + "\xC3\xA9", 40, letters},  // é would need 41 bytes
        {letters + " bc", 40, letters},       // the two letters go, then the space
        {std::string(45, 'x'), 100, std::string(40, 'x')},
        {"Studio", 3, "Stu"},
        {"Studio", 0, ""},
        {"Studio", -3, ""},
        {" Mac\n mini ", 40, "Mac mini"},
    };
    for (const auto& c : cases) {
        auto state = reference();
        state.macName = c.name;
        EXPECT_EQ(state.encode(c.limit), hex(fixedPart) + utf8(c.written)) << c.name << " / " << c.limit;
    }
    EXPECT_EQ(MacSettingsState::make({.macName = letters + " bc"}).macName, letters);
}

TEST(MacSettingsState, LevelIsHeldToASignedByteButReadOnlyInItsRange) {
    auto state = reference();
    state.lockLevel = -200;
    EXPECT_EQ(state.encode()[3], 0x80);
    EXPECT_FALSE(MacSettingsState::decode(state.encode()));
    state.lockLevel = 300;
    EXPECT_EQ(state.encode()[3], 0x7F);

    EXPECT_EQ(MacSettingsState::decode(hex("04 02 00 88 00 00 00 00 00 00 00"))->lockLevel, -120);
    EXPECT_EQ(MacSettingsState::decode(hex("04 02 00 EC 00 00 00 00 00 00 00"))->lockLevel, -20);
    EXPECT_EQ(MacSettingsState::lockLevelFrom(-74.5), -75);
    EXPECT_EQ(MacSettingsState::lockLevelFrom(-74.4), -74);
    EXPECT_EQ(MacSettingsState::lockLevelFrom(kNaN), 0);
}

TEST(MacSettingsState, DecodingReadsLooselyWhatItCanAndRefusesTheRest) {
    EXPECT_EQ(MacSettingsState::decode(hex("04 02 FF B5 09 C8 00 00 00 00 01")),
              MacSettingsState::make({.paused = true,
                                      .lockNotice = true,
                                      .learnFromFeedback = true,
                                      .lockLevel = -75,
                                      .distance = MacDistance::unknown,
                                      .activity = MacActivity::waiting,
                                      .learnedChangeAt = Date::fromUnix(1)}));
    const std::string bad[] = {
        "04 02 06 B5 01 01 03 00 00 00",     // 10 bytes
        "04 01 06 B5 01 01 03 00 00 00 00",  // version 1
        "05 02 06 B5 01 01 03 00 00 00 00",
        "04 02 06 87 01 01 03 00 00 00 00",  // -121
        "04 02 06 ED 01 01 03 00 00 00 00",  // -19
        fixedPart + " 20 4D",                // leading space
        fixedPart + " 4D 09",                // trailing tab
        fixedPart + " 4D 0A 4D",             // line feed
        fixedPart + " 4D C3",                // not UTF-8
    };
    for (const auto& frame : bad) EXPECT_FALSE(MacSettingsState::decode(hex(frame))) << frame;
    EXPECT_TRUE(MacSettingsState::decode(hex(fixedPart) + utf8(std::string(40, 'x'))));
    EXPECT_FALSE(MacSettingsState::decode(hex(fixedPart) + utf8(std::string(41, 'x'))));  // 52 bytes
}

TEST(MacSettingsState, ActivityAndDistanceFromTheEngine) {
    EXPECT_EQ(macActivity(Phase::disarmed), MacActivity::waiting);
    EXPECT_EQ(macActivity(Phase::armed), MacActivity::watching);
    EXPECT_EQ(macActivity(Phase::grace), MacActivity::waiting);
    EXPECT_EQ(macActivity(Phase::paused), MacActivity::paused);
    EXPECT_EQ(macDistance(Proximity::near), MacDistance::near);
    EXPECT_EQ(macDistance(Proximity::far), MacDistance::far);
    EXPECT_EQ(macDistance(Proximity::unknown), MacDistance::unknown);
}

TEST(MacSettingsState, StoredJson) {
    auto state = reference();
    state.learnedChangeAt = Date{700'000'000};
    const auto text = encodeJson(state);
    ASSERT_TRUE(text);
    EXPECT_EQ(json::parse(*text), json::parse(R"({"paused":false,"lockNotice":true,"learnFromFeedback":true,
        "lockLevel":-75,"distance":1,"activity":1,"ackedSeq":3,"learnedChangeAt":700000000,"macName":"Mac"})"));
    EXPECT_EQ(decodeJson<MacSettingsState>(*text), state);

    const std::string fields = R"("paused":true,"lockNotice":false,"learnFromFeedback":true,"lockLevel":-300,)"
                               R"("ackedSeq":255,"macName":" Mac\n",)";
    EXPECT_EQ(decodeJson<MacSettingsState>("{" + fields + R"("distance":2,"activity":2})"),
              (MacSettingsState{.paused = true,
                                .learnFromFeedback = true,
                                .lockLevel = -300,
                                .distance = MacDistance::far,
                                .activity = MacActivity::paused,
                                .ackedSeq = 255,
                                .macName = " Mac\n"}));  // read as stored
    for (const auto* tail : {R"("distance":3,"activity":0})", R"("distance":0,"activity":-1})", R"("distance":0})",
                             R"("distance":0,"activity":"0"})"}) {
        EXPECT_FALSE(decodeJson<MacSettingsState>("{" + fields + tail)) << tail;
    }
    EXPECT_FALSE(
        decodeJson<MacSettingsState>(R"({"paused":true,"lockNotice":false,"learnFromFeedback":true,)"
                                     R"("lockLevel":-75,"ackedSeq":256,"macName":"","distance":0,"activity":0})"));
    EXPECT_FALSE(
        decodeJson<MacSettingsState>(R"({"paused":true,"lockNotice":false,"learnFromFeedback":true,)"
                                     R"("lockLevel":-75.5,"ackedSeq":2,"macName":"","distance":0,"activity":0})"));
}
