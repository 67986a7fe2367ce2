// Parse throughput of the debug log: at the size at which it rotates (5 MB) and ten times
// that, warm (the same text again and again) and once (a fresh copy of the text into memory
// never used before, as a process that reads a log only once sees it). The target is at
// least 150 MB/s in every case, cost growing linearly with the size, every record coming
// back, and a peak heap during the parse of at most 1.25 times the records it gives.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"

namespace {
// Bytes the program holds on the heap now, and the most it held since the last reset.
std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

void noteAllocated(std::size_t bytes) {
    const std::size_t now = heapNow.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace

// Replacements of the global allocation functions that keep the figures above; the usable
// size is what both sides can see. GCC cannot see that they belong together once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    noteAllocated(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p) heapNow.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace VelmorandCore;

constexpr std::int64_t rotationSize = 5'000'000;
constexpr double peakLimit = 1.25;  // peak heap of a parse over its records

struct DebugLog {
    std::string text;
    std::size_t records = 0;
};

// A log as the app writes it: readings once a second, with the odd note and lock marker.
DebugLog debugLog(std::size_t bytes) {
    DebugLog made{std::string(DebugLogRecord::header) + '\n'};
    std::string& log = made.text;
    log.reserve(bytes + 64);
    for (std::size_t i = 0; log.size() < bytes; ++i) {
        const double t = 3600 + static_cast<double>(i) * 1.013;
        const double rssi = -60 - static_cast<double>(i % 37) * 0.7;
        const DebugLogRecord record =
            i % 97 == 96
                ? DebugLogRecord{uptimeAt(t), DebugLogRecord::Kind::lock, std::nullopt, rssi + 0.4, Phase::disarmed,
                                 Seconds(4)}
                : DebugLogRecord{uptimeAt(t),  DebugLogRecord::Kind::rssi,           rssi, rssi + 0.4,
                                 Phase::armed, Seconds(static_cast<double>(i % 300))};
        log += record.csvLine();
        log += '\n';
        ++made.records;
        if (i % 500 == 499) log += "# link restored after 3 s\n";
    }
    return made;
}

const DebugLog& logOfSize(std::int64_t bytes) {
    static const DebugLog rotation = debugLog(rotationSize);
    static const DebugLog tenTimes = debugLog(10 * rotationSize);
    return bytes == rotationSize ? rotation : tenTimes;
}

// Whether every record came back, with the benchmark failed when not.
bool allCameBack(benchmark::State& state, const DebugLog& log, const DebugLogRecord::ParseResult& result) {
    if (const auto* error = std::get_if<DebugLogRecord::ParseError>(&result)) {
        state.SkipWithError(error->description().c_str());
        return false;
    }
    if (std::get<std::vector<DebugLogRecord>>(result).size() != log.records) {
        state.SkipWithError("records went missing");
        return false;
    }
    return true;
}

// The most the heap grew during a parse, over the records it gave; fails the benchmark past the limit.
class PeakHeap {
public:
    void start() {
        before_ = heapNow.load();
        heapPeak.store(before_);
    }
    bool within(benchmark::State& state, const DebugLog& log) {
        const double recordBytes = static_cast<double>(log.records * sizeof(DebugLogRecord));
        ratio_ = std::max(ratio_, static_cast<double>(heapPeak.load() - before_) / recordBytes);
        if (ratio_ <= peakLimit) return true;
        state.SkipWithError("the parse needed too much memory beside its records");
        return false;
    }
    double ratio() const { return ratio_; }

private:
    std::size_t before_ = 0;
    double ratio_ = 0;
};

void report(benchmark::State& state, const DebugLog& log, const PeakHeap& peak) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.text.size()));
    state.counters["records"] = static_cast<double>(log.records);
    state.counters["record_MB"] = static_cast<double>(log.records * sizeof(DebugLogRecord)) / 1e6;
    state.counters["peak_heap_MB"] = peak.ratio() * static_cast<double>(log.records * sizeof(DebugLogRecord)) / 1e6;
    state.counters["peak_over_records"] = peak.ratio();
}

// The same text again and again: the records' memory is reused from the previous pass.
void parseWarm(benchmark::State& state) {
    const DebugLog& log = logOfSize(state.range(0));
    PeakHeap peak;
    for (auto _ : state) {
        peak.start();
        const auto result = DebugLogRecord::parse(log.text);
        if (!allCameBack(state, log, result) || !peak.within(state, log)) break;
    }
    report(state, log, peak);
}

// Each pass reads a fresh copy of the text into memory the process has not used yet: what
// the last pass freed goes back to the system first. Only the parse is timed.
void parseOnce(benchmark::State& state) {
    const DebugLog& log = logOfSize(state.range(0));
    PeakHeap peak;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<DebugLog>(log);
        malloc_trim(0);
        peak.start();
        state.ResumeTiming();

        auto result = DebugLogRecord::parse(fresh->text);

        state.PauseTiming();
        const bool good = allCameBack(state, log, result) && peak.within(state, log);
        result = {};
        fresh.reset();
        malloc_trim(0);
        state.ResumeTiming();
        if (!good) break;
    }
    report(state, log, peak);
}

// The cost for sizes up to the rotation size, with the curve fitted to it. Unchecked: libbenchmark
// 1.7 crashes fitting the curve when every one of these runs fails.
void parseDebugLog(benchmark::State& state) {
    const std::string log = debugLog(static_cast<std::size_t>(state.range(0))).text;
    for (auto _ : state) {
        auto result = DebugLogRecord::parse(log);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(parseWarm)->Arg(rotationSize)->Arg(10 * rotationSize)->Unit(benchmark::kMillisecond);
BENCHMARK(parseOnce)->Arg(rotationSize)->Arg(10 * rotationSize)->Unit(benchmark::kMillisecond);
BENCHMARK(parseDebugLog)
    ->RangeMultiplier(2)
    ->Range(rotationSize / 16, rotationSize)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
