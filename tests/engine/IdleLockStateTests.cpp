#include <gtest/gtest.h>

#include "VelmorandCore/engine/IdleLockState.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

const Date raisedAt = t0;

}  // namespace

TEST(IdleLockState, RaiseTakesAStepOrGoesJustAboveTheFallAtMost40) {
    struct Case {
        double drop;
        std::optional<double> fall;
        double increase, raised;
    };
    const Case cases[] = {
        {12, std::nullopt, 2, 14}, {12, 20.2, 11, 23},  // ceil(22.2)
        {12, 9.3, 2, 14},                               // the step beats ceil(11.3)
        {12, 45, 28, 40},          {39.5, std::nullopt, 0.5, 40},
        {12, kNaN, 2, 14},
    };
    for (const auto& c : cases) {
        IdleLockState state{c.drop};
        EXPECT_EQ(state.raise(c.fall, 9, raisedAt), c.increase) << c.drop << " " << c.fall.value_or(-1);
        EXPECT_EQ(state, (IdleLockState{c.raised, IdleLockState::Adjustment{raisedAt, c.drop, c.raised, 9}}));
    }
}

TEST(IdleLockState, NothingToRaiseKeepsTheEarlierAdjustment) {
    IdleLockState state{38};
    EXPECT_EQ(state.raise(std::nullopt, 1, raisedAt), 2);
    const auto capped = state;
    EXPECT_EQ(state.raise(50, 2, raisedAt + 60s), 0);
    EXPECT_EQ(state, capped);

    IdleLockState fresh;
    EXPECT_EQ(fresh.drop, 12);
    EXPECT_EQ(fresh.raise(std::nullopt, 1, Date{kNaN}), 0);
    EXPECT_EQ(fresh, IdleLockState{});
}

TEST(IdleLockState, SecondRaiseReplacesTheFirstAndUndoWorksForADay) {
    IdleLockState state;
    state.raise(std::nullopt, 1, raisedAt - 100s);
    state.raise(std::nullopt, 2, raisedAt);
    EXPECT_EQ(state.undoableAdjustment(raisedAt + 86'400s), std::nullopt);
    EXPECT_EQ(state.undo(raisedAt + 86'400s), std::nullopt);
    EXPECT_EQ(state.drop, 16);
    EXPECT_TRUE(state.undoableAdjustment(raisedAt - 60s));  // a clock set back still counts as young
    EXPECT_EQ(state.undo(raisedAt + 86'399.9s), 2);
    EXPECT_EQ(state, IdleLockState{14});
    EXPECT_EQ(state.undo(raisedAt + 1s), std::nullopt);

    IdleLockState changedByHand;
    changedByHand.raise(std::nullopt, 1, raisedAt);
    changedByHand.drop = 20;
    EXPECT_EQ(changedByHand.undo(raisedAt + 1s), std::nullopt);
    EXPECT_EQ(changedByHand.drop, 20);
}

TEST(IdleLockState, StoredForm) {
    IdleLockState state;
    state.raise(20.2, 513, Date{1000.25});
    const auto bytes = encodeJson(state);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*json::parse(*bytes),
              Json::parse(R"({"drop":23,"lastAdjustment":{"at":1000.25,"before":12,"after":23,"lockID":513}})"));

    InMemoryKeyValueStore store;
    EXPECT_EQ(IdleLockState::load(store, "idleLockState"), IdleLockState{});
    state.save(store, "idleLockState");
    EXPECT_EQ(IdleLockState::load(store, "idleLockState"), state);
    store.setData("idleLockState", R"({"drop":16.5})");
    EXPECT_EQ(IdleLockState::load(store, "idleLockState"), IdleLockState{16.5});
    for (const char* bad : {R"({"lastAdjustment":{"at":1,"before":12,"after":14,"lockID":1}})",
                            R"({"drop":14,"lastAdjustment":{"at":1,"before":12,"after":14}})", "[]"}) {
        store.setData("idleLockState", bad);
        EXPECT_EQ(IdleLockState::load(store, "idleLockState"), IdleLockState{}) << bad;
    }
}
