#include <gtest/gtest.h>

#include "VelmorandCore/link/LockNotice.hpp"

using namespace VelmorandCore;

TEST(LockNotice, TitleFallsBackToYourMac) {
    EXPECT_EQ(LockNotice::title(std::nullopt), "Your Mac locked");
    EXPECT_EQ(LockNotice::title(""), "Your Mac locked");
    EXPECT_EQ(LockNotice::title("   "), "Your Mac locked");
    EXPECT_EQ(LockNotice::title(" Studio "), "Studio locked");
    EXPECT_EQ(LockNotice::title("100%@ Mac"), "100%@ Mac locked");  // a name is never a format
}

TEST(LockNotice, ActionsMapToVerdicts) {
    EXPECT_EQ(LockNotice::verdict(LockNotice::mistakeActionID), LockVerdict::mistake);
    EXPECT_EQ(LockNotice::verdict("com.velmorand.ios.locked.good"), LockVerdict::good);
    EXPECT_FALSE(LockNotice::verdict(LockNotice::categoryID));
    EXPECT_FALSE(LockNotice::verdict(""));
    EXPECT_EQ(LockNotice::stillAtMacTitle(), "I was still at my Mac");
    EXPECT_EQ(LockNotice::walkedAwayTitle(), "I walked away");
    EXPECT_EQ(LockNotice::bodyTooLate(), "Locked before your answer arrived.");
}
