#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "VelmorandCore/link/MacLockMessage.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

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
        {std::string(38, 'a') + emoji, 100, std::string(38, 'a')},                 // the emoji would be split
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
        "02 01 00",              // truncated
        "02 02 00 07 41",        // wrong version
        "03 01 00 07 41",        // wrong tag
        "02 01 00 07 41 20",     // ends with a space
        "02 01 00 07 41 0A 42",  // line break
        "02 01 00 07 41 FF",     // not UTF-8
        "02 01 00 07 E2 80",     // cut inside a scalar
        "02 01 00 07 65 CC",     // cut inside a scalar
    };
    for (const auto* frame : bad) EXPECT_FALSE(MacLockMessage::decode(hex(frame))) << frame;
    EXPECT_FALSE(MacLockMessage::decode(hex("02 01 00 07") + utf8(std::string(41, 'x'))));  // 45 bytes
}
