#include <gtest/gtest.h>

#include <algorithm>

#include "VelmorandCore/reports/UsageCopy.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Strings.hpp"

using namespace VelmorandCore;
using UsageCopy::Row;
using UsageCopy::Style;

TEST(UsageCopy, MacRowsShowEachFigureThatIsThere) {
    struct Case {
        UsageSummary summary;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {{.locks = 0, .perDayTenths = 40, .hours = 20, .rightPercent = 90, .answers = 10}, {}},
        {{.locks = 12, .perDayTenths = 4}, {{"Locks when you walked away", "12", std::nullopt}}},  // 0.4 rounds to 0
        {{.locks = 12, .perDayTenths = 5}, {{"Locks when you walked away", "12", "About 1 a day"}}},
        {{.locks = 65535, .perDayTenths = 25}, {{"Locks when you walked away", "65535", "About 3 a day"}}},
        {{.locks = 3, .hours = 47},
         {{"Locks when you walked away", "3", std::nullopt}, {"Active for", "47 hours", std::nullopt}}},
        {{.locks = 3, .hours = 48},
         {{"Locks when you walked away", "3", std::nullopt}, {"Active for", "2 days", std::nullopt}}},
        {{.locks = 3, .hours = 71},
         {{"Locks when you walked away", "3", std::nullopt}, {"Active for", "2 days", std::nullopt}}},
        {{.locks = 3, .rightPercent = 80, .answers = 10},
         {{"Locks when you walked away", "3", std::nullopt},
          {"Your feedback", "8 of 10 accurate", "Your answers to the notification on your iPhone"}}},
        {{.locks = 3, .rightPercent = 86, .answers = 7},
         {{"Locks when you walked away", "3", std::nullopt},
          {"Your feedback", "6 of 7 accurate", "Your answers to the notification on your iPhone"}}},  // 6.02
        {{.locks = 3, .rightPercent = 82, .answers = 11},
         {{"Locks when you walked away", "3", std::nullopt},
          {"Your feedback", "82% accurate", "Out of 11 answers on your iPhone"}}},
        {{.locks = 3, .rightPercent = 0, .answers = 11}, {{"Locks when you walked away", "3", std::nullopt}}},
        {{.locks = 3, .rightPercent = 100, .answers = 0}, {{"Locks when you walked away", "3", std::nullopt}}},
    };
    for (const auto& c : cases) EXPECT_EQ(UsageCopy::rows(c.summary), c.rows) << c.summary.toJson();
}

TEST(UsageCopy, SentencesEndWithAFullStopOnlyOnTheIPhone) {
    const UsageSummary everything{.locks = 40, .perDayTenths = 25, .hours = 30, .rightPercent = 82, .answers = 11};
    EXPECT_EQ(UsageCopy::sentences(everything, Style::iPhone),
              (std::vector<std::string>{"Velmorand locked your Mac 40 times when you walked away. About 3 a day.",
                                        "Active for 30 hours.", "Your feedback: 82% were accurate."}));
    EXPECT_EQ(UsageCopy::sentences(everything, Style::mac),
              (std::vector<std::string>{"Locked your computer 40 times when you walked away, about 3 a day",
                                        "Active for 30 hours", "Your feedback: 82% were accurate"}));
    EXPECT_EQ(UsageCopy::sentences({.locks = 3, .perDayTenths = 4, .rightPercent = 0, .answers = 5}, Style::mac),
              (std::vector<std::string>{"Locked your computer 3 times when you walked away"}));
    EXPECT_TRUE(
        UsageCopy::sentences({.perDayTenths = 40, .hours = 20, .rightPercent = 90, .answers = 10}, Style::iPhone)
            .empty());

    struct Case {
        std::string sentence;
        std::string expected;
    };
    const Case cases[] = {
        {UsageCopy::locksSentence(5, 0, Style::iPhone), "Velmorand locked your Mac 5 times when you walked away."},
        {UsageCopy::locksSentence(5, 5, Style::mac),
         "Locked your computer 5 times when you walked away, about 1 a day"},
        {UsageCopy::activeSentence(47, Style::mac), "Active for 47 hours"},
        {UsageCopy::activeSentence(48, Style::iPhone), "Active for 2 days."},
        {UsageCopy::activeSentence(71, Style::mac), "Active for 2 days"},
        {UsageCopy::feedbackSentence(100, 1, Style::iPhone), "Your feedback: the lock was accurate."},
        {UsageCopy::feedbackSentence(100, 1, Style::mac), "Your feedback: the lock was accurate"},
        {UsageCopy::feedbackSentence(86, 7, Style::iPhone), "Your feedback: 6 of 7 were accurate."},
        {UsageCopy::feedbackSentence(80, 10, Style::mac), "Your feedback: 8 of 10 were accurate"},
        {UsageCopy::feedbackSentence(82, 11, Style::mac), "Your feedback: 82% were accurate"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sentence, c.expected);
}

TEST(UsageCopy, PrivacyNotesAndEveryTextComeFromTheStringsTable) {
    EXPECT_EQ(UsageCopy::privacyNote(Style::mac), "Counted on this computer only. It isn\u2019t sent anywhere.");
    EXPECT_EQ(UsageCopy::privacyNote(Style::iPhone),
              "Counted on your Mac and shown here over Bluetooth. It isn\u2019t sent anywhere else.");

    // A key missing from the table would still read as English, so look each one up.
    const std::string_view keys[] = {
        "Locks when you walked away",
        "About %lld a day",
        "Active for",
        "%lld hours",
        "%lld days",
        "Your feedback",
        "%lld of %lld accurate",
        "Your answers to the notification on your iPhone",
        "%lld%% accurate",
        "Out of %lld answers on your iPhone",
        "Counted on this computer only. It isn\u2019t sent anywhere.",
        "Counted on your Mac and shown here over Bluetooth. It isn\u2019t sent anywhere else.",
        "Velmorand locked your Mac %lld times when you walked away. About %lld a day.",
        "Velmorand locked your Mac %lld times when you walked away.",
        "Locked your computer %lld times when you walked away, about %lld a day",
        "Locked your computer %lld times when you walked away",
        "Active for %lld hours.",
        "Active for %lld days.",
        "Active for %lld hours",
        "Active for %lld days",
        "Your feedback: the lock was accurate.",
        "Your feedback: %lld%% were accurate.",
        "Your feedback: %lld of %lld were accurate.",
        "Your feedback: the lock was accurate",
        "Your feedback: %lld%% were accurate",
        "Your feedback: %lld of %lld were accurate",
    };
    const auto table = stringsTable();
    for (const auto key : keys) {
        EXPECT_TRUE(std::ranges::any_of(table, [&](const auto& entry) { return entry.key == key; })) << key;
    }
}
