#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/Text.hpp"

using namespace VelmorandCore;

namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    forEachLine(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

}  // namespace

TEST(Text, Utf8ValidationIsStrict) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("Studio \xE2\x80\x99s \xF0\x9F\x91\xA8"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("abc\xE2\x80"));       // truncated
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(withReplacementCharacters("Studio \xE2\x80\x99s"), "Studio \xE2\x80\x99s");
    EXPECT_EQ(withReplacementCharacters("a\xFF"
                                        "b"),
              "a" + fffd + "b");
    EXPECT_EQ(withReplacementCharacters("abc\xE2\x80"), "abc" + fffd);  // a cut sequence is one character
    EXPECT_EQ(withReplacementCharacters("\xC0\xAF"), fffd + fffd);      // overlong: each byte
}

TEST(Text, TrimsSpaceSeparatorsAndTabsOnly) {
    EXPECT_EQ(trimBlanks(" \t\xC2\xA0"
                         "a b\xE3\x80\x80 "),
              "a b");                         // no-break and ideographic spaces
    EXPECT_EQ(trimBlanks("\na\n"), "\na\n");  // line breaks are not blanks
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(trimBlanks("\xFF  "), "\xFF");  // damaged bytes are kept
    EXPECT_EQ(trimBlanks("a\xC2\xA0"), "a");  // ASCII at one end only
    EXPECT_EQ(trimBlanks("\xE3\x80\x80"
                         "a\t"),
              "a");
    EXPECT_EQ(trimBlanks("\x7F\x01"), "\x7F\x01");  // control characters are no blanks
}

TEST(Text, LeadingScalarsStopAtTheFirstMiss) {
    EXPECT_EQ(leadingScalars("\xC2\xA0\t x", isBlank), "\xC2\xA0\t ");
    EXPECT_EQ(leadingScalars("  \xFF ", isBlank), "  ");  // a bad byte ends the run
    EXPECT_EQ(leadingScalars(" \xC2", isBlank), " ");     // so does a cut-off sequence
    EXPECT_EQ(leadingScalars("x ", isBlank), "");
}

TEST(Text, SplitsLinesAtEveryLineBreak) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"empty", "", {""}},
        {"LF, VT, FF", "a\nb\vc\fd", {"a", "b", "c", "d"}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"LF CR is two", "a\n\rb", {"a", "", "b"}},
        {"CR CR is two", "a\r\rb", {"a", "", "b"}},
        {"NEL, LS, PS", "a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a last break ends an empty line", "a\n", {"a", ""}},
        {"tab and U+2027 are no breaks", "a\tb\u2027c", {"a\tb\u2027c"}},
        {"a NUL is no break", std::string("a\0b", 3), {std::string("a\0b", 3)}},
        // Damaged UTF-8 splits as decoding would: a stray lead byte stays, a cut-off break is no break.
        {"stray lead byte", "a\xE2\u2028b", {"a\xE2", "b"}},
        {"cut-off LS", "a\xE2\x80", {"a\xE2\x80"}},
        {"cut-off NEL", "a\xC2", {"a\xC2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
    }
}

// Long runs are scanned eight bytes at a time: a break must be found at any offset, and the
// bytes next to the breaks' range (TAB, SO, DEL, other lead bytes) must never split.
TEST(Text, FindsABreakAtAnyOffsetInALongLine) {
    const char* fillers[] = {
        "\t\x0E\x7F\x1F \x09\x0E\x0F"
        "abcdefgh\x7F\x0F\x10",
        "\t\x0E\x7F\xC2\xA0\xE2\x80\xA7x\x1F \x09\x0E\x0F"
        "abcdefgh"};
    const char* breaks[] = {"\n", "\v", "\f", "\r", "\r\n", "\u0085", "\u2028", "\u2029"};
    for (const std::string filler : fillers) {
        for (std::size_t offset = 0; offset <= 24; ++offset) {
            const std::string before = (filler + filler).substr(0, offset);
            const std::string after = filler.substr(offset % 7);
            for (const char* lineBreak : breaks) {
                EXPECT_EQ(linesOf(before + lineBreak + after), (std::vector<std::string>{before, after}))
                    << "offset " << offset << ", break " << testing::PrintToString(std::string(lineBreak));
            }
            EXPECT_EQ(linesOf(before + after), (std::vector<std::string>{before + after})) << "offset " << offset;
        }
    }
}

TEST(Text, LineSplittingStopsWhenTheCallerSaysSo) {
    std::vector<std::string> seen;
    forEachLine("a\nb\nc", [&](std::string_view line) {
        seen.emplace_back(line);
        return line != "b";
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(Text, OneLineTurnsEachBreakIntoOneBlank) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"", ""},
        {"no break", "no break"},
        {"a\nb\rc\r\nd\ve\ff", "a b c d e f"},  // CR LF is one break, so one blank
        {"a\u0085b\u2028c\u2029d", "a b c d"},
        {"\n\nforged\n", "  forged "},
        {"locked\nFAKE=1\r", "locked FAKE=1 "},  // a value cannot add a journal field
        {"a\xE2\x80", "a\xE2\x80"},              // a cut-off break stays as it was
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oneLine(c.text), c.line) << c.text;
        EXPECT_EQ(linesOf(oneLine(c.text)).size(), 1u) << c.text;
    }
}

TEST(Text, HexTextWritesEachByteAsTwoDigits) {
    const std::vector<std::uint8_t> bytes{0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ(hexText(bytes), "000fa0ff");
    EXPECT_EQ(hexText(bytes, HexCase::upper, ":"), "00:0F:A0:FF");
    EXPECT_EQ(hexText(std::string_view("\x7f\x80", 2), HexCase::lower, " "), "7f 80");
    EXPECT_EQ(hexText(std::vector<std::uint8_t>{}, HexCase::upper, " "), "");
}
