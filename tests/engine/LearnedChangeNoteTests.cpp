#include <gtest/gtest.h>

#include "VelmorandCore/engine/LearnedChangeNote.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

TEST(LearnedChangeNote, RecentForLessThanADay) {
    const Date changedAt = t0;
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt));
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt + 86'399s));
    EXPECT_FALSE(LearnedChangeNote::isRecent(changedAt, changedAt + oneDay));
    EXPECT_TRUE(LearnedChangeNote::isRecent(changedAt, changedAt - 10s));  // a clock set back
}
