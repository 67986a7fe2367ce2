#include <gtest/gtest.h>

#include "VelmorandCore/link/WarningCardLife.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(WarningCardLife, ACardEndsOnlyAfterItsLifeAndForItsOwnWarning) {
    const WarningCardLife::Card card{7, t0};
    EXPECT_FALSE(card.canEnd(t0 + Seconds(29), std::nullopt));
    EXPECT_FALSE(card.canEnd(t0 + Seconds(29), 7));
    EXPECT_TRUE(card.canEnd(t0 + Seconds(30), 7));
    EXPECT_TRUE(card.canEnd(t0 + Seconds(30), std::nullopt));
    EXPECT_FALSE(card.canEnd(t0 + Seconds(30), 8));
    EXPECT_FALSE((WarningCardLife::Card{std::nullopt, t0}).canEnd(t0 + Seconds(300), std::nullopt));

    EXPECT_FALSE(WarningCardLife::isOld(t0, t0 + Seconds(29.9)));
    EXPECT_TRUE(WarningCardLife::isOld(t0, t0 + Seconds(30)));
}
