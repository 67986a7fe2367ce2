/*
 * Checks the user-facing texts of the heads-up warning. The title puts the computer's name into a
 * template, falls back to a generic title when the name is empty, and keeps a name that looks like
 * a format specifier as literal text. Every text must exist as a key in stringsTable(), and the
 * pause title must agree with pauseMinutes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VelmorandCore/link/HeadsUpCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

using namespace VelmorandCore;

TEST(HeadsUpCopy, WarningTitleNamesTheComputer) {
    EXPECT_EQ(HeadsUpCopy::warningTitle("Studio"), "Studio may lock soon");
    EXPECT_EQ(HeadsUpCopy::warningTitle(""), "Your Mac may lock soon");
    EXPECT_EQ(HeadsUpCopy::warningTitle("%@ %lld"), "%@ %lld may lock soon");  // a name is never a format
}

TEST(HeadsUpCopy, EveryTextIsInTheStringsTable) {
    std::set<std::string_view> keys;
    // Only the keys are gathered; the test asks whether each text can be looked up, not what it is
    // translated to.
    for (const auto& entry : stringsTable()) keys.insert(entry.key);
    // The two title templates are listed literally because the table holds the template with its
    // %@ placeholder, not a title already filled with a name.
    for (const auto text :
         {std::string_view("%@ may lock soon"), std::string_view("Your Mac may lock soon"), HeadsUpCopy::warningBody(),
          HeadsUpCopy::endedAnswerTitle(), HeadsUpCopy::endedAnswerBody(), HeadsUpCopy::lockNowTitle(),
          HeadsUpCopy::stillHereTitle(), HeadsUpCopy::dontLockThisTimeTitle(), HeadsUpCopy::pauseTitle()}) {
        EXPECT_TRUE(keys.contains(text)) << text;
    }
    EXPECT_EQ(HeadsUpCopy::dontLockThisTimeTitle(), "Don\u2019t lock this time");
    EXPECT_EQ(HeadsUpCopy::pauseTitle(), "Pause for 1 hour");
    EXPECT_EQ(HeadsUpCopy::pauseMinutes, 60);  // what the title promises
}
