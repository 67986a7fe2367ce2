/*
 * Checks the text the usage summary section is built from: with no recorded locks there is no
 * section at all, and otherwise there is a header, three rows of label, value and optional detail,
 * and a fixed privacy note.
 */
#include "Velmorand/views/SoFarSectionPresenter.hpp"

#include <gtest/gtest.h>

namespace Velmorand {
namespace {

using VelmorandCore::UsageSummary;
using Row = VelmorandCore::UsageCopy::Row;

TEST(SoFarSectionPresenter, NoLocksNoSectionWhateverTheOtherFigures) {
    EXPECT_FALSE(SoFarSectionPresenter::content({}));
    EXPECT_FALSE(SoFarSectionPresenter::content({.perDayTenths = 14, .hours = 71, .rightPercent = 91, .answers = 11}));
}

TEST(SoFarSectionPresenter, RowsUnderTheHeaderThenThePrivacyNote) {
    // Per these expectations, 15 tenths a day shows as about 2, 48 hours as 2 days, and 90 percent
    // of 10 answers as 9 of 10.
    const auto content = SoFarSectionPresenter::content(
        {.locks = 12, .perDayTenths = 15, .hours = 48, .rightPercent = 90, .answers = 10});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->header, "Stats");
    EXPECT_EQ(content->rows,
              (std::vector<Row>{
                  {"Locks when you walked away", "12", "About 2 a day"},
                  {"Active for", "2 days", std::nullopt},
                  {"Your feedback", "9 of 10 accurate", "Your answers to the notification on your iPhone"},
              }));
    EXPECT_EQ(content->privacyNote, "Counted on this computer only. It isn’t sent anywhere.");
}

}  // namespace
}  // namespace Velmorand
