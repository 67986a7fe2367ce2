#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Platform/sim/SimWorld.hpp"
#include "common/MissingFake.hpp"

namespace Velmorand::test {

// Runs the simulated world in small steps until `done` holds; false when it does not within ten
// minutes of virtual time.
inline bool runSimUntil(SimWorld& world, const std::function<bool()>& done) {
    constexpr VelmorandCore::Seconds step{0.05};
    world.runDue();
    for (auto waited = VelmorandCore::Seconds(0); !done(); waited += step) {
        if (waited > VelmorandCore::Seconds(600)) return false;
        world.runFor(step);
    }
    return true;
}

// The fixture of a contract suite run over a small world of its port's own (a class with
// `unavailable()`): a fresh world per test, skipped only where a tool it needs is missing.
template <class World>
class WorldContractTest : public ::testing::TestWithParam<std::unique_ptr<World> (*)()> {
protected:
    void SetUp() override {
        if (const auto why = world->unavailable()) SKIP_WITHOUT_FAKE() << *why;
    }

    std::unique_ptr<World> world = this->GetParam()();
};

}  // namespace Velmorand::test

// Runs a world contract suite against the two factories, naming the instances "Sim" and "Linux".
#define INSTANTIATE_FOR_SIM_AND_LINUX(Suite, makeSim, makeLinux)                       \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(&makeSim, &makeLinux), \
                             [](const auto& info) { return info.param == &makeSim ? "Sim" : "Linux"; })
