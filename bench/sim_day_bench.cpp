#include <benchmark/benchmark.h>

#include <string>

#include "Platform/sim/SimWorld.hpp"

using namespace Velmorand;
using VelmorandCore::Seconds;

namespace {

// A day of the app's usual load on the simulated platform: the one-second tick, a five-second
// network poll on the continuous clock, a half-second debounce set again now and then, a
// settings write and a log line each minute, and eight hours of sleep overnight.
void BM_VirtualDay(benchmark::State& state) {
    for (auto _ : state) {
        SimWorld world(7);
        auto store = world.openKeyValueStore();
        std::optional<TimerId> debounce;
        std::int64_t ticks = 0;
        world.loop().every(TimerClock::uptime, Seconds(1), [&] {
            ++ticks;
            const auto signal = world.random().uniform(-90, -40);
            if (signal < -85) {
                if (debounce) world.loop().cancel(*debounce);
                debounce = world.loop().after(TimerClock::uptime, Seconds(0.5), [&] { debounce.reset(); });
            }
            if (ticks % 60 == 0) {
                VelmorandCore::setText(*store, "lastSignal", std::to_string(signal));
                (void)world.files().append("debug.log", "tick " + std::to_string(ticks) + "\n");
            }
        });
        world.loop().every(TimerClock::continuous, Seconds(5), [] {});
        world.runFor(Seconds(16 * 3600));
        world.sleepFor(Seconds(8 * 3600));
        benchmark::DoNotOptimize(ticks);
        benchmark::DoNotOptimize(world.transcript().size());
    }
}
BENCHMARK(BM_VirtualDay)->Unit(benchmark::kMillisecond);

}  // namespace
