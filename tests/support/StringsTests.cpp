#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VelmorandCore/support/Strings.hpp"

using namespace VelmorandCore;

TEST(Strings, TableHasOneNotedEntryPerKey) {
    std::set<std::string_view> keys;
    for (const auto& entry : stringsTable()) {
        EXPECT_TRUE(keys.insert(entry.key).second) << "twice: " << entry.key;
        EXPECT_FALSE(entry.note.empty()) << entry.key;
        EXPECT_EQ(localized(entry.key), entry.key);
    }
    EXPECT_EQ(localized("Not in the table"), "Not in the table");
}

TEST(Strings, PlaceholdersTakeTheirArgumentsOnce) {
    struct Case {
        std::string key;
        std::initializer_list<StringArgument> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"%@ locked", {std::string_view("Studio")}, "Studio locked"},
        {"%@ locked", {std::string_view("%@ %lld %%")}, "%@ %lld %% locked"},  // inserted text is not scanned
        {"%lld locks, %lld%% right", {12LL, -3LL}, "12 locks, -3% right"},
        {"%lld of %@", {9223372036854775807LL, std::string_view("x")}, "9223372036854775807 of x"},
        {"%@ and %@", {std::string_view("one")}, "one and %@"},  // missing argument
        {"no placeholder", {std::string_view("ignored")}, "no placeholder"},
        {"100%", {}, "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(localizedFormat(c.key, c.arguments), c.expected) << c.key;
}
