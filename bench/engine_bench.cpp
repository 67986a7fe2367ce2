// The lock engine over a synthetic day at one reading a second: nanoseconds per event and
// heap allocations per event once warm, for the state machine and for the monitor around it (the target is zero: only
// the filter's and the baseline's kept storage may allocate, and it is kept).

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "CountingAllocator.hpp"
#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"

namespace {

using namespace VelmorandCore;

struct TimedEvent {
    Event event;
    Uptime time;
    std::optional<Seconds> idle;
};

// A day of desk work with walk-aways, link losses, a night's sleep, pauses and screen locks.
std::vector<TimedEvent> syntheticDay() {
    std::mt19937 rng(2026);
    std::normal_distribution<double> noise(0, 2.5);
    std::vector<TimedEvent> events;
    events.reserve(90'000);
    double level = -58;
    Seconds idle{0};
    for (int t = 0; t < 86'400; ++t) {
        const int minute = t / 60;
        const Uptime time = uptimeAt(t);
        if (t % 3600 == 1800) events.push_back({Event::pause(), time, idle});
        if (t % 3600 == 2100) events.push_back({Event::resume(), time, idle});
        if (t == 23 * 3600) events.push_back({Event::sleep(), time, idle});
        if (t == 23 * 3600 + 1800) events.push_back({Event::wake(), time, idle});
        if (t > 23 * 3600 && t < 23 * 3600 + 1800) continue;
        const bool away = minute % 47 > 40;
        const bool lost = minute % 97 == 5;
        level += ((away ? -85.0 : -58.0) - level) * 0.05;
        idle = away ? idle + Seconds(1) : (t % 7 == 0 ? Seconds(0) : idle + Seconds(1));
        if (minute % 47 == 41 && t % 60 == 30) events.push_back({Event::screenLocked(), time, idle});
        if (minute % 47 == 0 && t % 60 == 10) events.push_back({Event::screenUnlocked(), time, idle});
        if (lost) {
            if (t % 60 == 0) events.push_back({Event::connectionLost(), time, idle});
            events.push_back({Event::tick(), time, idle});
            continue;
        }
        events.push_back({Event::rssi(std::min(-1.0, level + noise(rng))), time, idle});
    }
    return events;
}

void BM_EngineDay(benchmark::State& state) {
    const auto day = syntheticDay();
    LockStateMachine machine(Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(),
                             SignalFilter::Configuration(5, 0.3));
    machine.adaptiveLevel = -70;
    machine.warningMinimum = Seconds(10);
    // Warm up: let the filter and the baseline reach their kept sizes.
    for (const auto& e : day) machine.handle(e.event, e.time, e.idle);

    Seconds offset = oneDay;
    std::size_t locks = 0;
    std::size_t events = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        for (const auto& e : day) {
            locks += machine.handle(e.event, e.time + offset, e.idle) == Decision::lock;
        }
        offset += oneDay;
        events += day.size();
    }
    const std::size_t allocated = allocations.load() - before;
    // The const form: with the read-write one GCC may hand back another register (the allocation count).
    benchmark::DoNotOptimize(std::as_const(locks));
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_event"] = static_cast<double>(allocated) / static_cast<double>(events);
    state.counters["locks_per_day"] = static_cast<double>(locks) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_EngineDay)->Unit(benchmark::kMillisecond);

// The monitor as the app drives it, with callbacks whose captures are too large for
// std::function's small buffer: calling them must not copy them.
void BM_MonitorDay(benchmark::State& state) {
    const auto day = syntheticDay();
    Uptime clock;
    ProximityMonitor monitor(Settings::standard(), FastDropRule::standard(), IdleLockRule::standard(),
                             [&clock] { return clock; });
    std::optional<Seconds> idle;
    std::array<double, 32> recordSums{};
    std::size_t locks = 0;
    monitor.inputIdle = [&idle, padding = std::array<double, 16>{}] { return padding[0] == 0 ? idle : std::nullopt; };
    monitor.onRecord = [&recordSums, padding = std::array<double, 16>{}](const DebugLogRecord& record) {
        recordSums[static_cast<std::size_t>(record.kind) % recordSums.size()] += record.smoothed.value_or(padding[0]);
    };
    monitor.onLock = [&locks, padding = std::array<double, 16>{}](LockReason) {
        locks += 1 + static_cast<std::size_t>(padding[0]);
    };
    const auto feed = [&](Seconds offset) {
        for (const auto& e : day) {
            clock = e.time + offset;
            idle = e.idle;
            monitor.handle(e.event);
        }
    };
    feed(Seconds(0));  // warm up

    Seconds offset = oneDay;
    std::size_t events = 0;
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        feed(offset);
        offset += oneDay;
        events += day.size();
    }
    const std::size_t allocated = allocations.load() - before;
    benchmark::DoNotOptimize(std::as_const(recordSums));
    benchmark::DoNotOptimize(std::as_const(locks));
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    state.counters["allocs_per_event"] = static_cast<double>(allocated) / static_cast<double>(events);
}

BENCHMARK(BM_MonitorDay)->Unit(benchmark::kMillisecond);

}  // namespace
