#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/LoginItem.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/RandomSource.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand::test {

// One backend as the contract suites drive it: the simulated world in virtual time, or the
// Linux backends in a temporary home with a real Qt loop. The suites check order and results,
// never how long something took.
class PlatformHarness {
public:
    virtual ~PlatformHarness() = default;

    virtual Clock& clock() = 0;
    virtual MainLoop& loop() = 0;
    virtual RandomSource& random() = 0;
    virtual FileStore& files() = 0;
    virtual LoginItem& loginItem() = 0;

    // Runs the loop until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // Runs what is due now and returns.
    virtual void runDue() = 0;
    // Keeps the loop from running for the span, as a slow task would.
    virtual void stall(VelmorandCore::Seconds span) = 0;

    // The user-defaults store as the app opens it at launch; a failed write is tried again
    // after `retryDelay`.
    virtual std::unique_ptr<VelmorandCore::KeyValueStore> openStore() = 0;
    // What the stores told the log, as "subsystem/category: text".
    virtual std::vector<std::string> storeLog() const = 0;

    // Faults that the test machine's root cannot override (a folder where a file should be),
    // and their mending.
    virtual void breakStore() = 0;
    virtual void mendStore() = 0;
    virtual void breakFile(std::string_view name) = 0;
    virtual void breakLoginItem() = 0;
};

using HarnessFactory = std::unique_ptr<PlatformHarness> (*)();

std::unique_ptr<PlatformHarness> makeSimHarness();
std::unique_ptr<PlatformHarness> makeLinuxHarness();

// "Sim" or "Linux", for the names of the instantiated suites.
std::string backendName(HarnessFactory factory);

// The fixture of every contract suite: a fresh backend per test.
class ContractTest : public ::testing::TestWithParam<HarnessFactory> {
protected:
    std::unique_ptr<PlatformHarness> harness = GetParam()();
};

}  // namespace Velmorand::test

// Runs a contract suite against both backends.
#define INSTANTIATE_FOR_BOTH_BACKENDS(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                                         \
        Backends, Suite, ::testing::Values(&::Velmorand::test::makeSimHarness, &::Velmorand::test::makeLinuxHarness), \
        [](const auto& info) { return ::Velmorand::test::backendName(info.param); })
