#include <gtest/gtest.h>

#include "VelmorandCore/support/Text.hpp"

using namespace VelmorandCore;

TEST(Text, Utf8ValidationIsStrict) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("Studio \xE2\x80\x99s \xF0\x9F\x91\xA8"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("abc\xE2\x80"));       // truncated
}

TEST(Text, TrimsSpaceSeparatorsAndTabsOnly) {
    EXPECT_EQ(trimBlanks(" \t\xC2\xA0" "a b\xE3\x80\x80 "), "a b");  // no-break and ideographic spaces
    EXPECT_EQ(trimBlanks("\na\n"), "\na\n");                           // line breaks are not blanks
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(trimBlanks("\xFF  "), "\xFF");                           // damaged bytes are kept
}
