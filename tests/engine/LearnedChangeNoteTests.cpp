#include <gtest/gtest.h>

#include "VelmorandCore/engine/LearnedChangeNote.hpp"

using namespace VelmorandCore;

TEST(LearnedChangeNote, RecentForLessThanADay) {
    const Date changedAt{800'000'000};
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt));
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt + 86'399));
    EXPECT_FALSE(LearnedChangeNote::isRecent(changedAt, changedAt + 86'400));
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt - 10));  // a clock set back
}
