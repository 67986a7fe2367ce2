#include <gtest/gtest.h>

#include "VelmorandCore/link/ManualLockCopy.hpp"

using namespace VelmorandCore;

TEST(ManualLockCopy, ButtonNamesTheComputer) {
    EXPECT_EQ(ManualLockCopy::buttonTitle("Studio"), "Lock Studio now");
    EXPECT_EQ(ManualLockCopy::buttonTitle("%@ %lld"), "Lock %@ %lld now");
    EXPECT_EQ(ManualLockCopy::locking(), "Locking\u2026");
    EXPECT_EQ(ManualLockCopy::couldNotLock(), "Couldn\u2019t lock");
}
