// The missed-lock analysis at its longest (every candidate lock level from -127 up replayed,
// none locks; the target is under 5 ms a report), and the replay of a whole debug log of the
// size at which it rotates (5 MB).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "VelmorandCore/reports/LockSuggestion.hpp"
#include "VelmorandCore/reports/Replay.hpp"

using namespace VelmorandCore;

namespace {

// One reading a second for `seconds`, near the computer with some noise, and once every ten
// minutes a walk of two minutes down to -85 dBm.
std::vector<DebugLogRecord> readings(int seconds, bool walks) {
    std::mt19937 rng(20);
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<DebugLogRecord> raw;
    raw.reserve(static_cast<std::size_t>(seconds));
    for (int t = 0; t < seconds; ++t) {
        const bool away = walks && t % 600 >= 300 && t % 600 < 420;
        const double level = away ? -85 : -30;
        raw.push_back({uptimeAt(t), DebugLogRecord::Kind::rssi, std::min(-1.0, level + noise(rng))});
    }
    return raw;
}

void BM_MissedLockLongestWalk(benchmark::State& state) {
    // Watching from -50 with the lock level below any radio's reading: 87 replays, none locks.
    const Settings settings{-50, -128, 5, 10, 15, 0};
    const auto trace = Replay::run(readings(120, false), {.settings = settings, .tickInterval = Seconds(1)}).records;
    if (!std::holds_alternative<LockSuggestion::NoSeparation>(LockSuggestion(trace, settings).value)) {
        state.SkipWithError("the walk found a level");
        return;
    }
    for (auto _ : state) {
        LockSuggestion suggestion(trace, settings);
        benchmark::DoNotOptimize(suggestion);
    }
}
BENCHMARK(BM_MissedLockLongestWalk)->Unit(benchmark::kMillisecond);

void BM_ReplayDebugLog(benchmark::State& state) {
    std::string log;
    int seconds = 3600;
    while (log.size() < 5'000'000) {
        const auto recorded = Replay::run(readings(seconds, true), {.tickInterval = Seconds(1)}).records;
        log = DebugLogRecord::csvText(recorded);
        seconds = static_cast<int>(std::ceil(seconds * 5'000'000.0 / static_cast<double>(log.size()))) + 1;
    }
    std::size_t locks = 0;
    for (auto _ : state) {
        const auto result = Replay::runDebugLog(log, Settings::standard(), FastDropRule::standard(), Seconds(1));
        if (const auto* replayed = std::get_if<ReplayResult>(&result)) {
            locks = replayed->locks.size();
        } else {
            state.SkipWithError(std::get<DebugLogRecord::ParseError>(result).description().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
    state.counters["locks"] = static_cast<double>(locks);
}
BENCHMARK(BM_ReplayDebugLog)->Unit(benchmark::kMillisecond);

}  // namespace
