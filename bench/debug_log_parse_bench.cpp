// Parse throughput of the debug log up to the size at which it rotates (5 MB); the cost must
// grow linearly with the size.
#include <benchmark/benchmark.h>

#include <string>

#include "VelmorandCore/engine/DebugLogRecord.hpp"

using namespace VelmorandCore;

namespace {

// A log as the app writes it: readings once a second, with the odd note and lock marker.
std::string debugLog(std::size_t bytes) {
    std::string log(DebugLogRecord::header);
    log += '\n';
    for (std::size_t i = 0; log.size() < bytes; ++i) {
        const double t = 3600 + static_cast<double>(i) * 1.013;
        const double rssi = -60 - static_cast<double>(i % 37) * 0.7;
        const DebugLogRecord record =
            i % 97 == 96
                ? DebugLogRecord{uptimeAt(t), DebugLogRecord::Kind::lock, std::nullopt, rssi + 0.4, Phase::disarmed,
                                 Seconds(4)}
                : DebugLogRecord{uptimeAt(t), DebugLogRecord::Kind::rssi, rssi, rssi + 0.4, Phase::armed,
                                 Seconds(static_cast<double>(i % 300))};
        log += record.csvLine();
        log += '\n';
        if (i % 500 == 499) log += "# link restored after 3 s\n";
    }
    return log;
}

void parseDebugLog(benchmark::State& state) {
    const std::string log = debugLog(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = DebugLogRecord::parse(log);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(parseDebugLog)
    ->RangeMultiplier(2)
    ->Range(5'000'000 / 16, 5'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
