/*
 * Checks that a view refresh gathers changes from watched observables into one redraw on a later
 * loop turn, skips unchanged values, can watch one projected part, and stops once destroyed.
 */
#include "Velmorand/views/ViewRefresh.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {
namespace {

using VelmorandCore::Observable;

TEST(ViewRefresh, BurstOfChangesRedrawsOnceOnTheNextTurn) {
    SimWorld world;
    Observable<int> a{0};
    Observable<bool> b{false};
    int refreshes = 0;
    ViewRefresh refresh(world.loop(), [&] { ++refreshes; });
    refresh.watch(a);
    refresh.watch(b);

    a.set(1);
    a.set(2);
    b.set(true);
    EXPECT_EQ(refreshes, 0) << "never inside the change";
    world.runDue();
    EXPECT_EQ(refreshes, 1);

    a.set(2);  // unchanged: nothing to redraw
    world.runDue();
    EXPECT_EQ(refreshes, 1);
    a.set(3);
    world.runDue();
    EXPECT_EQ(refreshes, 2);
}

TEST(ViewRefresh, APartWatchedRedrawsOnlyWhenThatPartChanges) {
    SimWorld world;
    Observable<std::pair<int, int>> status{{1, -60}};
    int refreshes = 0;
    ViewRefresh refresh(world.loop(), [&] { ++refreshes; });
    // Only the projected first element is compared, so a change to the second element alone
    // schedules nothing.
    refresh.watch(status, [](const std::pair<int, int>& s) { return s.first; });

    status.set({1, -61});  // a new reading, same phase
    world.runDue();
    EXPECT_EQ(refreshes, 0);
    status.set({2, -61});
    world.runDue();
    EXPECT_EQ(refreshes, 1);
    status.set({2, -70});
    // The phase stays 2 on the first set and becomes 1 on this one, so only this set counts and
    // one redraw follows.
    status.set({1, -70});
    world.runDue();
    EXPECT_EQ(refreshes, 2);
}

TEST(ViewRefresh, GoneViewIsNotRedrawn) {
    SimWorld world;
    Observable<int> a{0};
    int refreshes = 0;
    auto refresh = std::make_unique<ViewRefresh>(world.loop(), [&] { ++refreshes; });
    refresh->watch(a);
    a.set(1);
    // The redraw queued by the first set is still pending here; destroying the refresh must drop
    // it and stop reacting to later sets.
    refresh.reset();
    a.set(2);
    world.runDue();
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace Velmorand
