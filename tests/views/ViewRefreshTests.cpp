#include "Velmorand/views/ViewRefresh.hpp"

#include <gtest/gtest.h>

#include <memory>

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

TEST(ViewRefresh, GoneViewIsNotRedrawn) {
    SimWorld world;
    Observable<int> a{0};
    int refreshes = 0;
    auto refresh = std::make_unique<ViewRefresh>(world.loop(), [&] { ++refreshes; });
    refresh->watch(a);
    a.set(1);
    refresh.reset();
    a.set(2);
    world.runDue();
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace Velmorand
