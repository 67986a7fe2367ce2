#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "VelmorandCore/link/OwedTakeBacks.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using IDs = std::vector<std::uint16_t>;

OwedTakeBacks owing(std::initializer_list<std::uint16_t> ids, double at = 0) {
    OwedTakeBacks owed;
    for (const auto id : ids) owed.owe(id, onContinuous(at));
    return owed;
}

}  // namespace

TEST(OwedTakeBacks, OwedForCancelsToAPairedPhoneOnly) {
    EXPECT_TRUE(OwedTakeBacks::owes(HeadsUpMessage::Kind::cancel, true));
    EXPECT_FALSE(OwedTakeBacks::owes(HeadsUpMessage::Kind::cancel, false));
    EXPECT_FALSE(OwedTakeBacks::owes(HeadsUpMessage::Kind::warning, true));
    EXPECT_FALSE(OwedTakeBacks::owes(HeadsUpMessage::Kind::answered, true));

    auto owed = owing({4, 9});
    owed.owe(4, onContinuous(50));
    EXPECT_EQ(owed.ids(), (IDs{4, 9}));
    EXPECT_EQ(owed.entries()[0], (OwedTakeBacks::Entry{.id = 4, .owedAt = onContinuous(0)}));
}

TEST(OwedTakeBacks, AFailedTryIsDueAgainFortySecondsLater) {
    auto owed = owing({7});
    EXPECT_EQ(owed.due(true, onContinuous(0)), IDs{7});
    owed.markSent(7, onContinuous(0));
    EXPECT_EQ(owed.due(true, onContinuous(1)), IDs{});
    owed.writeFailed(7);
    EXPECT_EQ(owed.due(true, onContinuous(39.9)), IDs{});
    EXPECT_EQ(owed.due(true, onContinuous(40)), IDs{7});

    // A try that never got its reply is due again just the same.
    owed.markSent(7, onContinuous(40));
    EXPECT_EQ(owed.due(true, onContinuous(80)), IDs{7});
    EXPECT_EQ(owed.entries()[0].tries, 2);
}

TEST(OwedTakeBacks, GivesUpAfterThreeFailedTriesOrTenMinutes) {
    auto owed = owing({7, 8});
    for (const double at : {0, 40, 80}) owed.markSent(7, onContinuous(at));
    EXPECT_EQ(owed.due(true, onContinuous(200)), IDs{8});  // the third try is in flight: kept, not listed
    EXPECT_EQ(owed.ids(), (IDs{7, 8}));
    owed.writeFailed(7);
    EXPECT_EQ(owed.due(true, onContinuous(201)), IDs{8});
    EXPECT_EQ(owed.ids(), IDs{8});

    EXPECT_EQ(owed.due(true, onContinuous(600)), IDs{8});
    EXPECT_EQ(owed.due(true, onContinuous(600.5)), IDs{});
    EXPECT_EQ(owed.ids(), IDs{});

    // Giving up does not wait for a link that can send.
    owed = owing({1});
    owed.owe(2, onContinuous(100));
    EXPECT_EQ(owed.due(false, onContinuous(650)), IDs{});
    EXPECT_EQ(owed.ids(), IDs{2});
}

TEST(OwedTakeBacks, ALostLinkMakesEveryEntryDueAtOnce) {
    auto owed = owing({7, 9});
    owed.markSent(7, onContinuous(10));
    owed.markSent(9, onContinuous(10));
    owed.resetInFlight();
    EXPECT_EQ(owed.due(true, onContinuous(11)), (IDs{7, 9}));
    EXPECT_EQ(owed.entries()[0], (OwedTakeBacks::Entry{.id = 7, .owedAt = onContinuous(0), .tries = 1}));
}

TEST(OwedTakeBacks, SettledClearedOrUnknownIDs) {
    auto owed = owing({7, 9});
    const auto before = owed;
    owed.settle(8);
    owed.markSent(8, onContinuous(1));
    owed.writeFailed(8);
    EXPECT_EQ(owed, before);

    owed.settle(7);
    EXPECT_EQ(owed.ids(), IDs{9});
    owed.clear();
    EXPECT_EQ(owed, OwedTakeBacks());
}
