/*
 * Tests the label rules for text sent over the link. Sanitizing removes control characters and
 * line or paragraph separators and replaces damaged UTF-8 with U+FFFD, but keeps format characters
 * and spacing. Normalizing sanitizes, trims, cuts to a byte limit on whole grapheme clusters and
 * trims again, and each result must map to itself. Decoding accepts only bytes that are already in
 * that normal form within the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/Text.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using VelmorandCore::test::utf8;

namespace {

// The string is 25 bytes long and forms one cluster, so a limit of 25 keeps it whole and a limit
// of 16 leaves nothing.
const std::string family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
const std::string eAcute = "e\xCC\x81";  // e + U+0301

}  // namespace

TEST(Label, SanitizingDropsControlsAndLineBreaksOnly) {
    EXPECT_EQ(sanitizedLabel("a\tb\nc\xE2\x80\xA8"
                             "d\x07"
                             "e"),
              "abcde");
    EXPECT_EQ(sanitizedLabel("a\xE2\x80\xA9\r\x7F\xC2\x85z"), "az");  // U+2029, CR, DEL, NEL
    EXPECT_EQ(sanitizedLabel(family), family);                        // zero-width joiners (Cf) stay
    EXPECT_EQ(sanitizedLabel(" a\xC2\xA0"), " a\xC2\xA0");            // trimming is not its job
    EXPECT_EQ(sanitizedLabel(""), "");
    EXPECT_EQ(sanitizedLabel("a\xFF"
                             "b\xE2\x80"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");  // damaged bytes
}

TEST(Label, NormalFormCutsWholeClustersAndTrims) {
    struct Case {
        std::string input;
        std::int64_t limit;
        std::string expected;
    };
    // Limits count UTF-8 bytes: 13 letters plus the 3-byte accented e make exactly 16 and fit,
    // while 15 letters plus it make 18, so the whole cluster is dropped. In the last case the
    // limit of 12 falls inside the second cluster, so only the first 8 bytes stay.
    const Case cases[] = {
        {"abcdefghijklmnopq", 16, "abcdefghijklmnop"},
        {"abcdefghijklmno" + eAcute, 16, "abcdefghijklmno"},  // the accent straddles the limit
        {"abcdefghijklm" + eAcute, 16, "abcdefghijklm" + eAcute},
        {"abcdefghijklmnop\xF0\x9F\x98\x80", 18, "abcdefghijklmnop"},  // limit inside the emoji
        {family, 16, ""},
        {family, 25, family},
        {"Studio 12345678901", 16, "Studio 123456789"},
        {"Studio Mac Pro \xF0\x9F\x98\x80", 16, "Studio Mac Pro"},  // the cut leaves a space, trimmed again
        {" \t\xE3\x80\x80Studio\xC2\xA0 ", 40, "Studio"},
        {"\nStudio\n", 40, "Studio"},  // sanitized before trimming
        {"Studio", 0, ""},
        {"Studio", -3, ""},
        {"   ", 16, ""},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 12, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizedLabel(c.input, c.limit), c.expected) << c.input << " / " << c.limit;
        // Normalizing a result again must not change it, which decodeLabel relies on when it
        // refuses anything that is not already normal.
        EXPECT_EQ(normalizedLabel(c.expected, c.limit), c.expected) << "not stable: " << c.expected;
    }
}

TEST(Label, NormalFormOfAVeryLongTextKeepsOnlyItsStart) {
    // The leading million spaces are trimmed before the limit applies, so the result is the first
    // 16 x's and the trailing accent is never reached.
    std::string text(1'000'000, ' ');
    text += std::string(500'000, 'x') + eAcute;
    EXPECT_EQ(normalizedLabel(text, 16), std::string(16, 'x'));
    EXPECT_EQ(normalizedLabel(std::string(1'000'000, '\t'), 16), "");
}

TEST(Label, DecodingAcceptsOnlyTextAlreadyInNormalForm) {
    EXPECT_EQ(decodeLabel(utf8("Studio"), 40), "Studio");
    EXPECT_EQ(decodeLabel({}, 40), "");
    EXPECT_EQ(decodeLabel(utf8(family), 40), family);
    // Each bad input is something normalizedLabel would change: spaces at an edge, a line break,
    // damaged or overlong UTF-8, or more bytes than the limit.
    for (const std::string bad : {"Studio ", " Studio", "Stu\ndio",
                                  "Stu\xFF"
                                  "dio",
                                  "\xC0\xAF", "abcdefghijklmnopq"}) {
        EXPECT_FALSE(decodeLabel(utf8(bad), 16)) << bad;
    }
    // Valid text is still refused when it exceeds the limit, since normalizing would cut it.
    EXPECT_FALSE(decodeLabel(utf8(family), 16));
}
