#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmorandCore/reports/ReportRedactor.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Names = std::vector<std::string>;

ReportRedactor redactorOf(const Names& names) { return ReportRedactor(names); }

struct Case {
    const char* text;
    const char* redacted;
};

void expectRedacts(const ReportRedactor& redactor, std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(redactor.redactLine(c.text), c.redacted) << c.text;
}

}  // namespace

TEST(ReportRedactor, KeepsTrimmedPersonalNamesLongestFirst) {
    EXPECT_EQ(redactorOf({"  Anna ", "anna", "Al", "MacBook Pro", "Anna\u2019s iPhone"}).secrets(),
              (Names{"Anna\u2019s iPhone", "Anna"}));
    EXPECT_EQ(redactorOf({"Bob", "Mac", "IMAC", "", " "}).secrets(), (Names{"Bob"}));
    // Line breaks and any Unicode white space are trimmed too.
    EXPECT_EQ(redactorOf({"\n\u2028Bob\u00A0\r\n"}).secrets(), (Names{"Bob"}));
    // Length is in user-perceived characters: two accented letters written as four code points are two.
    EXPECT_EQ(redactorOf({"e\u0301e\u0301", "\U0001F468\u200D\U0001F469\u200D\U0001F467x"}).secrets(), Names{});
    // Equal lengths keep their order; every name keeps its own letter case.
    EXPECT_EQ(redactorOf({"Eve", "Liam", "Bob", "BOB", "Leonora"}).secrets(), (Names{"Leonora", "Liam", "Eve", "Bob"}));
}

TEST(ReportRedactor, RulesRunInTheirOrderAndTheHomeRuleOnlyOnce) {
    const auto rules = ReportRedactor::rules();
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_EQ(rules[0].replacement, "/$1/[user]");
    EXPECT_FALSE(rules[0].repeated);
    EXPECT_EQ(rules[2].replacement, "[id removed]");
    for (std::size_t i = 1; i < rules.size(); ++i) EXPECT_TRUE(rules[i].repeated) << i;
}

TEST(ReportRedactor, RemovesPathsAddressesAndIdentifiers) {
    expectRedacts(ReportRedactor(),
                  {
                      {"mail a.b+c@ex-ample.co.uk at 14.5.1.2 /Users/anna/x a4:83:e7:01:02:3f",
                       "mail [address removed] at [address removed] /Users/[user]/x [address removed]"},
                      {"/Users/anna/Library/Logs", "/Users/[user]/Library/Logs"},
                      // A two-letter account name never becomes a secret; the path rule is what hides it.
                      {"/home/al/.cache/velmorand", "/home/[user]/.cache/velmorand"},
                      {"/users/anna and /Home/anna", "/users/anna and /Home/anna"},  // case-sensitive
                      {"/Users/", "/Users/"},
                      {"device 6F9619FF-8B86-D011-B42D-00C04FC964FF.", "device [id removed]."},
                      {"id:6f9619ff-8b86-d011-b42d-00c04fc964ff", "id:[id removed]"},
                      {"router A4-83-E7-01-02-3F", "router [address removed]"},
                      {"gw fe80::1:2:3 up", "gw [address removed] up"},
                      {"rssi -67 at 12:03:22", "rssi -67 at 12:03:22"},  // a time is no address
                      {"version 1.2.3", "version 1.2.3"},
                      // Unicode digits are digits, and a letter of any script is a word character.
                      {"\u0661\u0669\u0662.\u0661\u0666\u0668.\u0660.\u0661", "[address removed]"},
                      {"\u00E910.0.0.1", "\u00E910.0.0.1"},
                      {"", ""},
                  });
}

TEST(ReportRedactor, RemovesNamesIgnoringCaseDiacriticsAndApostrophes) {
    expectRedacts(redactorOf({"  Anna ", "anna", "Al", "MacBook Pro", "Anna\u2019s iPhone"}),
                  {
                      {"anna's iphone", "[name removed]"},
                      {"ANNA\u2019S IPHONE", "[name removed]"},
                      {"Anna's iPhone connected to Anna's MacBook Pro",
                       "[name removed] connected to [name removed]'s MacBook Pro"},
                      {"Al and Alma", "Al and Alma"},
                  });
    expectRedacts(redactorOf({"Ann"}), {{"Annual ANNA", "[name removed]ual [name removed]A"}});
    expectRedacts(redactorOf({"Zo\u00EB"}),
                  {
                      {"ZOE", "[name removed]"},
                      {"zo\u00EB's", "[name removed]'s"},
                      {"Zoe\u0308 here", "[name removed] here"},  // decomposed: the mark goes with the letter
                      {"Zo", "Zo"},
                  });
    expectRedacts(redactorOf({"\u00C7elik"}), {{"CELIK-laptop", "[name removed]-laptop"}});
    // The straight apostrophe in a name also finds the curly one.
    expectRedacts(redactorOf({"O'Neil"}), {{"o\u2019neil's Pixel", "[name removed]'s Pixel"}});
}

TEST(ReportRedactor, NamesAreLiteralTextNeverPatterns) {
    expectRedacts(redactorOf({"Bo.", "$1\\x", "a(b)*"}), {
                                                             {"Bob Box", "Bob Box"},
                                                             {"Bo. here", "[name removed] here"},
                                                             {"price $1\\x", "price [name removed]"},
                                                             {"aab a(B)*", "aab [name removed]"},
                                                         });
}

TEST(ReportRedactor, LongerNamesGoFirstAndAddressesAreCheckedAgainAfterNames) {
    expectRedacts(redactorOf({"Bob", "Bobby Tables"}), {{"bobby tables and bob", "[name removed] and [name removed]"}});
    // A short name is not found inside the marker another name left.
    expectRedacts(redactorOf({"Anna", "Ame", "Rem"}), {{"Anna and Ame", "[name removed] and [name removed]"}});
    expectRedacts(redactorOf({"Ame"}), {{"\uFDD0 ame", "\uFFFD [name removed]"}});
    // The home rule runs before names only: a name that opens a path leaves the marker intact.
    expectRedacts(redactorOf({"/xyz"}), {{"/Users//xyz", "/Users/[name removed]"}});
}

TEST(ReportRedactor, RedactingAgainChangesNothing) {
    // The report text redacts halves that were redacted when they were built: names that
    // occur inside the markers must not break them on the second pass.
    const auto redactor = redactorOf({"Anna", "Ame", "ser", "Dress", "Remo", "[id"});
    const std::string once = redactor.redactLine(
        "Anna at /Users/anna and /home/x mail a@b.cc, 10.0.0.1, id 6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(once,
              "[name removed] at /U[name removed]s/[user] and /home/[user] mail [address removed], [address removed], "
              "id [id removed]");
    EXPECT_EQ(redactor.redactLine(once), once);
    expectRedacts(redactor, {{"Users and dresses", "U[name removed]s and [name removed]es"}});
}

TEST(ReportRedactor, DamagedTextIsRedactedWithoutCrashing) {
    const auto redactor = redactorOf({"Anna"});
    EXPECT_EQ(redactor.redactLine("\xFF"
                                  "anna \xC2"),
              "\uFFFD[name removed] \uFFFD");
    EXPECT_EQ(redactor.redactLine(std::string("a\0anna", 6)), std::string("a\0[name removed]", 16));
}

TEST(ReportRedactor, RedactingASectionKeepsItsShape) {
    const ReportSection section{
        ReportSide::iPhone,
        {{"Device of Anna", {"Name: Anna", "IP 10.0.0.7"}}, {"Empty", {}}},
        {{t0, "anna walked"}, {t0 + Seconds(1.5), "seen a4:83:e7:01:02:3f"}},
        {"note for ANNA"},
    };
    const ReportSection expected{
        ReportSide::iPhone,
        {{"Device of [name removed]", {"Name: [name removed]", "IP [address removed]"}}, {"Empty", {}}},
        {{t0, "[name removed] walked"}, {t0 + Seconds(1.5), "seen [address removed]"}},
        {"note for [name removed]"},
    };
    EXPECT_EQ(redactorOf({"Anna"}).redact(section), expected);
}
