// The whole stack on the simulated platform, as the app wires it: each second the scanner reads
// the link's signal, the engine decides, the coordinator runs its duties, learning records the
// trace (also into the debug log) and the settings link decides whether to echo the state.
// Every duty is on: the debug log, the idle rule, heads-up warnings, lock cards, the network
// watch. Reports the tick's p50 and p99, heap allocations per steady-state tick (the stretch
// target is zero), and the wall time of a virtual day.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "CountingAllocator.hpp"
#include "Platform/sim/SimCardWindow.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimKeepAwake.hpp"
#include "Platform/sim/SimNetworkInfo.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/LockControl.hpp"
#include "Velmorand/shell/DebugLogFile.hpp"
#include "Velmorand/shell/DiagnosticsLog.hpp"
#include "Velmorand/shell/UsageTracker.hpp"
#include "VelmorandCore/link/PresenceValue.hpp"

namespace {

using namespace Velmorand;
using namespace VelmorandCore;

const Uuid phoneID = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");

// A computer with its paired phone beside it and lock control launched on it.
class Stack {
public:
    SimWorld world{7};
    SimCentral central{world};
    SimSessionLock session{world};
    SimIdleTime idle{world};
    SimKeepAwake keepAwake{world};
    SimNetworkInfo network{world};
    SimCardWindow card{world};
    std::shared_ptr<SimPhone> phone;

    Stack() {
        network.setComputerName("Desk");
        network.setRouter("192.0.2.1", "a4:83:e7:01:02:3f");  // not a trusted one: locks go ahead
        session.setLockDelay(Seconds(0.6));
        {
            auto store = world.openKeyValueStore();
            setText(*store, "pairedPeripheralID", phoneID.text());
            world.runDue();
        }
        phone = central.addPhone(phoneID, {.rssi = -50});
        defaults_ = world.openKeyValueStore();
        preferences_ = std::make_unique<Preferences>(*defaults_, world.loginItem());
        preferences_->setDebugLogEnabled(true);
        diagnostics_ = std::make_unique<DiagnosticsLog>(world.clock(), world.files(), "1", "6.1.0");
        debugLog_ = std::make_unique<DebugLogFile>(world.files());
        usage_ = std::make_unique<UsageTracker>(world.clock(), world.files(), world.systemEvents(), Calendar("UTC"));
        control_ = std::make_unique<LockControl>(LockControl::Ports{
            .clock = world.clock(),
            .loop = world.loop(),
            .systemEvents = world.systemEvents(),
            .random = world.random(),
            .defaults = *defaults_,
            .files = world.files(),
            .central = central,
            .rssi = central,
            .session = session,
            .cardWindow = card,
            .idle = idle,
            .keepAwake = keepAwake,
            .network = network,
            .log = world.log(),
            .preferences = *preferences_,
            .debugLog = *debugLog_,
            .diagnostics = *diagnostics_,
            .usage = *usage_,
            .timeText = mediumTimeFormatter("en_US", "UTC"),
            .shortTimeText = shortTimeFormatter("en_US", "UTC"),
        });
    }

    // A second at the desk: the phone near at a wandering level, the user typing.
    void workSecond(std::mt19937& random) {
        phone->setRssi(std::uniform_int_distribution(-56, -44)(random));
        idle.inputNow();
        world.runFor(Seconds(1));
    }

private:
    std::unique_ptr<KeyValueStore> defaults_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<DiagnosticsLog> diagnostics_;
    std::unique_ptr<DebugLogFile> debugLog_;
    std::unique_ptr<UsageTracker> usage_;
    std::unique_ptr<LockControl> control_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::round(static_cast<double>(values.size() - 1) * p))];
}

// One second of the whole stack at the desk once it has settled: linked, armed, learning.
void BM_StackSecond(benchmark::State& state) {
    Stack stack;
    std::mt19937 random(2026);
    for (int second = 0; second < 600; ++second) stack.workSecond(random);

    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<std::size_t>(state.max_iterations));
    std::size_t allocated = 0;
    for (auto _ : state) {
        stack.phone->setRssi(std::uniform_int_distribution(-56, -44)(random));
        stack.idle.inputNow();
        const std::size_t before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        stack.world.runFor(Seconds(1));
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        allocated += allocations.load() - before;
        state.SetIterationTime(took.count() / 1e9);
        nanoseconds.push_back(took.count());
    }
    const auto ticks = static_cast<double>(nanoseconds.size());
    state.counters["p50_us"] = percentile(nanoseconds, 0.5) / 1000;
    state.counters["p99_us"] = percentile(nanoseconds, 0.99) / 1000;
    state.counters["allocs_per_tick"] = static_cast<double>(allocated) / ticks;
}

BENCHMARK(BM_StackSecond)->UseManualTime()->Iterations(20'000)->Unit(benchmark::kMicrosecond);

// A virtual day: work at the desk with a walk-away each hour (a heads-up warning, then the
// lock, its card and the unlock on return; every fourth time the user is back in time and the
// warning is taken back), a half-hour pause from the phone, and a night's sleep.
void BM_StackDay(benchmark::State& state) {
    std::size_t locks = 0;
    for (auto _ : state) {
        Stack stack;
        std::mt19937 random(2026);
        const auto work = [&](int seconds) {
            for (int s = 0; s < seconds; ++s) stack.workSecond(random);
        };
        for (int hour = 0; hour < 16; ++hour) {
            work(55 * 60);
            if (hour == 12) {
                stack.phone->notify(*PresenceValue::pause({PauseRequestMessage::Pause{30}}).encode());
            }
            stack.phone->setRssi(-75);
            stack.world.runFor(Seconds(hour % 4 == 3 ? 12 : 120));
            if (stack.session.isLocked()) {
                ++locks;
                stack.phone->setRssi(-50);
                stack.world.runFor(Seconds(3));
                stack.session.userUnlocks();
            }
            work(5 * 60 - 3);
        }
        stack.world.sleepFor(Seconds(8 * 3600));
        work(60);
        benchmark::DoNotOptimize(stack.world.transcript().size());
    }
    state.counters["locks_per_day"] = static_cast<double>(locks) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_StackDay)->Unit(benchmark::kMillisecond);

}  // namespace
