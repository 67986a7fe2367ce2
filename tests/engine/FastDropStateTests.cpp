#include <gtest/gtest.h>

#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

const Date tenOClock = t0;

FastDropState withDrop(double drop) { return FastDropState{FastDropRule{true, drop, -68}}; }

}  // namespace

TEST(FastDropState, RaiseTakesAStepOrGoesJustAboveTheFallAtMost40) {
    struct Case {
        double drop;
        bool step;
        std::optional<double> fall;
        double raised;
    };
    const Case cases[] = {
        {21, true, std::nullopt, 23}, {21, false, 25.3, 28},  // ceil(27.3)
        {30, true, 10, 32},                                   // the step beats ceil(12)
        {21, true, 30, 32},                                   // the fall beats the step
        {39, true, std::nullopt, 40}, {21, false, 60, 40},
        {21, true, kNaN, 23},  // a NaN fall asks for nothing
        {21, false, kInf, 40},        {kNaN, true, std::nullopt, 40},
    };
    for (const auto& c : cases) {
        const FastDropRule rule{false, c.drop, -70};
        EXPECT_EQ(FastDropState::raisedDrop(rule, c.step, c.fall), (FastDropRule{false, c.raised, -70}))
            << c.drop << " " << c.step << " " << c.fall.value_or(-1);
    }

    auto state = withDrop(21);
    EXPECT_EQ(state.raise(true, std::nullopt, 7, tenOClock), 2);
    EXPECT_EQ(state.rule, (FastDropRule{true, 23, -68}));
    EXPECT_EQ(state.lastAdjustment,
              (FastDropState::Adjustment{tenOClock, FastDropRule{true, 21, -68}, FastDropRule{true, 23, -68}, 7}));

    auto fromFall = withDrop(21);
    EXPECT_EQ(fromFall.raise(false, 25.3, 8, tenOClock), 7);
    EXPECT_EQ(fromFall.rule.drop, 28);
}

TEST(FastDropState, NothingToRaiseKeepsTheEarlierAdjustment) {
    auto state = withDrop(39);
    EXPECT_EQ(state.raise(true, std::nullopt, 1, tenOClock), 1);
    const auto first = state.lastAdjustment;
    EXPECT_EQ(state.raise(true, 50, 2, tenOClock + 60s), 0);
    EXPECT_EQ(state.rule.drop, 40);
    EXPECT_EQ(state.lastAdjustment, first);

    auto unchanged = withDrop(21);
    EXPECT_EQ(unchanged.raise(false, std::nullopt, 1, tenOClock), 0);
    EXPECT_EQ(unchanged, withDrop(21));
    // A date that could never be stored changes nothing.
    EXPECT_EQ(unchanged.raise(true, std::nullopt, 1, Date{kNaN}), 0);
    EXPECT_EQ(unchanged.raise(true, std::nullopt, 1, Date{kInf}), 0);
    EXPECT_EQ(unchanged, withDrop(21));
}

TEST(FastDropState, UndoWorksForADayWhileTheChangeIsInForce) {
    auto state = withDrop(21);
    state.raise(true, std::nullopt, 7, tenOClock);
    state.rule.isEnabled = false;                            // only the drop decides
    EXPECT_TRUE(state.undoableAdjustment(tenOClock - 60s));  // a clock set back still counts as young
    EXPECT_EQ(state.undoableAdjustment(tenOClock + 86'400s), std::nullopt);
    EXPECT_EQ(state.undo(tenOClock + 86'400s), std::nullopt);
    EXPECT_EQ(state.rule.drop, 23);

    EXPECT_EQ(state.undo(tenOClock + 86'399s), 7);
    EXPECT_EQ(state, (FastDropState{FastDropRule{false, 21, -68}}));
    EXPECT_EQ(state.undo(tenOClock + 1s), std::nullopt);

    auto changedByHand = withDrop(21);
    changedByHand.raise(true, std::nullopt, 7, tenOClock);
    changedByHand.rule.drop = 25;
    EXPECT_EQ(changedByHand.undoableAdjustment(tenOClock + 1s), std::nullopt);
    EXPECT_EQ(changedByHand.undo(tenOClock + 1s), std::nullopt);
    EXPECT_EQ(changedByHand.rule.drop, 25);
}

TEST(FastDropState, ObservedFallFromTheSmoothedSignalOfATrace) {
    const std::string header = "time,event,rssi,smoothed,phase,idle\n";
    EXPECT_EQ(FastDropState::observedFall(header + "0,rssi,-61,-60,armed\n1,rssi,-57,-58,armed\n2,tick,,,armed\n"
                                                   "3,rssi,-72,-70,armed,1\n4,lock,,-75,armed,2\n"),
              17);
    EXPECT_EQ(FastDropState::observedFall(header + "0,rssi,-61,-60,armed\n1,rssi,-50,-55,armed\n"), 0);
    EXPECT_EQ(FastDropState::observedFall(header + "0,tick,,,armed\n"), std::nullopt);
    EXPECT_EQ(FastDropState::observedFall(""), std::nullopt);
    EXPECT_EQ(FastDropState::observedFall(header + "0,rssi,-61,-60,armed\nnot a record\n"), std::nullopt);
    // Non-finite values in a damaged trace are no signal.
    EXPECT_EQ(FastDropState::observedFall(header + "0,rssi,-61,-60,armed\n1,rssi,-61,inf,armed\n"
                                                   "2,rssi,-61,-65,armed\n3,rssi,-61,nan,armed\n"),
              5);
}

TEST(FastDropState, StoredForm) {
    auto state = withDrop(21);
    state.raise(true, std::nullopt, 65535, Date{1000.5});
    const auto bytes = encodeJson(state);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*json::parse(*bytes), Json::parse(R"({"rule":{"isEnabled":true,"drop":23,"floor":-68},
        "lastAdjustment":{"at":1000.5,"before":{"isEnabled":true,"drop":21,"floor":-68},
        "after":{"isEnabled":true,"drop":23,"floor":-68},"lockID":65535}})"));

    InMemoryKeyValueStore store;
    EXPECT_EQ(FastDropState::load(store, "fastDropState"), FastDropState{});
    EXPECT_EQ(FastDropState{}.rule, FastDropRule::standard());
    state.save(store, "fastDropState");
    EXPECT_EQ(FastDropState::load(store, "fastDropState"), state);

    store.setData("fastDropState", R"({"rule":{"isEnabled":false,"drop":25,"floor":-70}})");
    EXPECT_EQ(FastDropState::load(store, "fastDropState"), (FastDropState{FastDropRule{false, 25, -70}}));
    for (const char* bad : {R"({"lastAdjustment":null})",
                            R"({"rule":{"isEnabled":true,"drop":21,"floor":-68},"lastAdjustment":{"at":1,
                                "before":{"isEnabled":true,"drop":21,"floor":-68},
                                "after":{"isEnabled":true,"drop":23,"floor":-68},"lockID":70000}})"}) {
        store.setData("fastDropState", bad);
        EXPECT_EQ(FastDropState::load(store, "fastDropState"), FastDropState{}) << bad;
    }
}
