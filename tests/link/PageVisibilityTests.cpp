#include <gtest/gtest.h>

#include "VelmorandCore/link/PageVisibility.hpp"

using namespace VelmorandCore;

TEST(PageVisibility, ComputerPageFollowsPairing) {
    for (const bool paired : {false, true}) {
        const MacPageVisibility page(paired);
        EXPECT_EQ(page.showsLockControls, paired);
        EXPECT_EQ(page.showsLearnedNotes, paired);
        EXPECT_EQ(page.showsSoFar, paired);
        EXPECT_EQ(page.showsTools, paired);
    }
    EXPECT_NE(MacPageVisibility(true), MacPageVisibility(false));
    auto page = MacPageVisibility(true);
    page.showsTools = false;
    EXPECT_NE(page, MacPageVisibility(true));  // equality sees every flag
}

TEST(PageVisibility, PhonePageTakesItsFlagsInOrder) {
    const PhonePageVisibility page(true, false);
    EXPECT_TRUE(page.showsUsage);
    EXPECT_FALSE(page.showsSettingsFooter);
    EXPECT_EQ(page, PhonePageVisibility(true, false));
    EXPECT_NE(page, PhonePageVisibility(false, true));
}
