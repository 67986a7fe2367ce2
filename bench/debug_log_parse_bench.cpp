// Parse throughput of the debug log up to the size at which it rotates (5 MB); the cost must
// grow linearly with the size, and every record must come back.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"

using namespace VelmorandCore;

namespace {

constexpr std::size_t rotationSize = 5'000'000;

struct DebugLog {
    std::string text;
    std::size_t records = 0;
};

// A log as the app writes it: readings once a second, with the odd note and lock marker.
DebugLog debugLog(std::size_t bytes) {
    DebugLog made{std::string(DebugLogRecord::header) + '\n'};
    std::string& log = made.text;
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
        ++made.records;
        if (i % 500 == 499) log += "# link restored after 3 s\n";
    }
    return made;
}

void parseDebugLog(benchmark::State& state) {
    const std::string log = debugLog(static_cast<std::size_t>(state.range(0))).text;
    for (auto _ : state) {
        auto result = DebugLogRecord::parse(log);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
    state.SetComplexityN(state.range(0));
}

// A whole log of the rotation size, checked on every pass. Kept out of the sized runs above:
// libbenchmark 1.7 crashes fitting their curve when every one of them fails.
void parseRotationSizeLog(benchmark::State& state) {
    const DebugLog log = debugLog(rotationSize);
    for (auto _ : state) {
        const auto result = DebugLogRecord::parse(log.text);
        if (const auto* error = std::get_if<DebugLogRecord::ParseError>(&result)) {
            state.SkipWithError(error->description().c_str());
            break;
        }
        if (std::get<std::vector<DebugLogRecord>>(result).size() != log.records) {
            state.SkipWithError("records went missing");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.text.size()));
}

}  // namespace

BENCHMARK(parseDebugLog)
    ->RangeMultiplier(2)
    ->Range(rotationSize / 16, rotationSize)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(parseRotationSizeLog)->Unit(benchmark::kMillisecond);
