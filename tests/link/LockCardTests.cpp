#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "VelmorandCore/link/FeedbackAck.hpp"
#include "VelmorandCore/link/FeedbackOutbox.hpp"
#include "VelmorandCore/link/Heartbeat.hpp"
#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/link/LockNotice.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "tests/link/Frames.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::testing;

TEST(Heartbeat, IsOneBareByte) {
    EXPECT_EQ(heartbeatFrame(Heartbeat::alive), hex("01"));
    EXPECT_EQ(heartbeatFrame(Heartbeat::standingDown), hex("00"));
    EXPECT_EQ(heartbeatFrame(Heartbeat::macLocked), hex("02"));
    EXPECT_EQ(decodeHeartbeat(hex("00")), Heartbeat::standingDown);
    EXPECT_EQ(decodeHeartbeat(hex("01")), Heartbeat::alive);
    EXPECT_EQ(decodeHeartbeat(hex("02")), Heartbeat::macLocked);
    for (const auto* bad : {"03", "FF", "01 01", ""}) EXPECT_FALSE(decodeHeartbeat(hex(bad))) << bad;
    EXPECT_EQ(heartbeatInterval, 60.0);
}

TEST(MacLockMessage, CardCarriesLockAndName) {
    const auto card = MacLockMessage::make(0x1234, "Studio", 100);
    EXPECT_EQ(card.encode(), hex("02 01 12 34 53 74 75 64 69 6F"));
    EXPECT_EQ(MacLockMessage::decode(card.encode()), card);
}

TEST(MacLockMessage, NameIsCleanedToTheBudget) {
    struct Case {
        std::string name;
        std::int64_t budget;
        std::string expected;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    const Case cases[] = {
        {"  Studio  ", 100, "Studio"},
        {"  Studio  ", 3, "Stu"},
        {"  Studio  ", 0, ""},
        {"  Studio  ", -4, ""},
        {std::string(38, 'a') + emoji, 100, std::string(38, 'a')},                // the emoji would be split
        {std::string(35, 'a') + " b " + emoji, 100, std::string(35, 'a') + " b"},  // then trimmed
        {"Mac\nmini", 100, "Macmini"},
    };
    for (const auto& c : cases) {
        const auto card = MacLockMessage::make(7, c.name, c.budget);
        EXPECT_EQ(card.macName, c.expected) << c.name << " / " << c.budget;
        EXPECT_LE(card.macName.size(), 40u);
    }
    EXPECT_EQ(MacLockMessage::make(0xBEEF, "Studio", 0).encode(), hex("02 01 BE EF"));
    EXPECT_EQ(MacLockMessage::trimmedName(" a b ", 2), "a");
}

TEST(MacLockMessage, DecodingRefusesWhatACleanCardCannotBe) {
    EXPECT_EQ(MacLockMessage::decode(hex("02 01 00 07")), (MacLockMessage{7, ""}));
    EXPECT_EQ(MacLockMessage::decode(hex("02 01 00 07") + utf8(std::string(40, 'x'))),
              (MacLockMessage{7, std::string(40, 'x')}));
    const char* const bad[] = {
        "02 01 00",                // truncated
        "02 02 00 07 41",          // wrong version
        "03 01 00 07 41",          // wrong tag
        "02 01 00 07 41 20",       // ends with a space
        "02 01 00 07 41 0A 42",    // line break
        "02 01 00 07 41 FF",       // not UTF-8
        "02 01 00 07 E2 80",       // cut inside a scalar
        "02 01 00 07 65 CC",       // cut inside a scalar
    };
    for (const auto* frame : bad) EXPECT_FALSE(MacLockMessage::decode(hex(frame))) << frame;
    EXPECT_FALSE(MacLockMessage::decode(hex("02 01 00 07") + utf8(std::string(41, 'x'))));  // 45 bytes
}

TEST(FeedbackAck, IsTagAndLockOnly) {
    EXPECT_EQ((FeedbackAck{0x1234}).encode(), hex("03 12 34"));
    EXPECT_EQ(FeedbackAck::decode(hex("03 12 34")), (FeedbackAck{0x1234}));
    for (const auto* bad : {"03 12", "03 12 34 00", "02 12 34", ""}) EXPECT_FALSE(FeedbackAck::decode(hex(bad))) << bad;
}

TEST(LockFeedbackMessage, CarriesTheVerdict) {
    const LockFeedbackMessage mistake{0x1234, LockVerdict::mistake};
    EXPECT_EQ(mistake.encode(), hex("10 01 12 34 01"));
    EXPECT_EQ(LockFeedbackMessage::decode(hex("10 01 12 34 01")), mistake);
    EXPECT_EQ(LockFeedbackMessage::decode(hex("10 01 00 07 02")), (LockFeedbackMessage{7, LockVerdict::good}));
    for (const auto* bad : {"10 01 12 34 00", "10 01 12 34 03", "10 02 12 34 01", "11 01 12 34 01", "10 01 12 34",
                            "10 01 12 34 01 00"}) {
        EXPECT_FALSE(LockFeedbackMessage::decode(hex(bad))) << bad;
    }
}

TEST(LockFeedbackMessage, StoredFormUsesRawVerdict) {
    const LockFeedbackMessage message{65535, LockVerdict::good};
    EXPECT_EQ(message.toJson(), Json::parse(R"({"lockID":65535,"verdict":2})"));
    EXPECT_EQ(decodeJson<LockFeedbackMessage>(R"({"lockID":65535,"verdict":2})"), message);
    for (const auto* bad : {R"({"lockID":65536,"verdict":2})", R"({"lockID":-1,"verdict":2})",
                            R"({"lockID":7,"verdict":3})", R"({"lockID":7})", R"({"lockID":7.5,"verdict":1})"}) {
        EXPECT_FALSE(decodeJson<LockFeedbackMessage>(bad)) << bad;
    }
}

TEST(FeedbackOutbox, KeepsTheNewestAnswerPerLock) {
    FeedbackOutbox outbox;
    for (std::uint16_t id = 1; id <= 21; ++id) outbox.add({id, LockVerdict::mistake});
    ASSERT_EQ(outbox.pending.size(), 20u);
    EXPECT_EQ(outbox.pending.front().lockID, 2);
    EXPECT_EQ(outbox.pending.back().lockID, 21);

    outbox.add({7, LockVerdict::good});
    EXPECT_EQ(outbox.pending.size(), 20u);
    EXPECT_EQ(outbox.pending.back(), (LockFeedbackMessage{7, LockVerdict::good}));
    EXPECT_EQ(std::count_if(outbox.pending.begin(), outbox.pending.end(), [](const auto& m) { return m.lockID == 7; }), 1);

    outbox.remove(7);
    outbox.remove(999);
    EXPECT_EQ(outbox.pending.size(), 19u);
    EXPECT_EQ(outbox.pending[4].lockID, 6);
    EXPECT_EQ(outbox.pending[5].lockID, 8);
}

TEST(FeedbackOutbox, LoadsWhatWasSavedAndNothingElse) {
    InMemoryKeyValueStore store;
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});

    FeedbackOutbox outbox;
    outbox.add({3, LockVerdict::good});
    outbox.add({1, LockVerdict::mistake});
    outbox.save(store, "outbox");
    EXPECT_EQ(Json::parse(*store.data("outbox")),
              Json::parse(R"({"pending":[{"lockID":3,"verdict":2},{"lockID":1,"verdict":1}]})"));
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), outbox);

    store.setData("outbox", R"({"pending":[{"lockID":3,"verdict":3}]})");
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});
    store.setData("outbox", R"({"pending":{}})");
    EXPECT_EQ(FeedbackOutbox::load(store, "outbox"), FeedbackOutbox{});
}

TEST(LockNotice, TitleFallsBackToYourMac) {
    EXPECT_EQ(LockNotice::title(std::nullopt), "Your Mac locked");
    EXPECT_EQ(LockNotice::title(""), "Your Mac locked");
    EXPECT_EQ(LockNotice::title("   "), "Your Mac locked");
    EXPECT_EQ(LockNotice::title(" Studio "), "Studio locked");
    EXPECT_EQ(LockNotice::title("100%@ Mac"), "100%@ Mac locked");  // a name is never a format
}

TEST(LockNotice, ActionsMapToVerdicts) {
    EXPECT_EQ(LockNotice::verdict(LockNotice::mistakeActionID), LockVerdict::mistake);
    EXPECT_EQ(LockNotice::verdict("com.velmorand.ios.locked.good"), LockVerdict::good);
    EXPECT_FALSE(LockNotice::verdict(LockNotice::categoryID));
    EXPECT_FALSE(LockNotice::verdict(""));
    EXPECT_EQ(LockNotice::stillAtMacTitle(), "I was still at my Mac");
    EXPECT_EQ(LockNotice::walkedAwayTitle(), "I walked away");
    EXPECT_EQ(LockNotice::bodyTooLate(), "Locked before your answer arrived.");
}
