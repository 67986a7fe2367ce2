// Fitting the computer's largest half under the 16 KB budget (4,000 log lines, 30 locks
// with 31 trace lines each, two minutes of signal) must take under 250 ms; a small payload
// that would inflate past the 4 MiB cap must be refused within milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "VelmorandCore/reports/Deflate.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/reports/ReportTransfer.hpp"

using namespace VelmorandCore;

namespace {

std::string line(const char* format, double a, double b, int c) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);  // bench data only: no locale concerns
    return text;
}

ReportSection worstComputerHalf() {
    const Date start = Date::fromUnix(1'700'000'000);
    ReportSection half{ReportSide::mac};
    for (int lock = 0; lock < 30; ++lock) {
        ReportBlock trace{"Lock " + std::to_string(lock + 1) + " (signalFar, smoothed -81 dBm, level -78 dBm)", {}};
        for (int i = 0; i < 31; ++i) {
            trace.lines.push_back(line("t-%.0fs rssi %.1f dBm smoothed %.0f dBm phase armed", 30 - i,
                                       -60 - (i * 7 + lock) % 23 * 0.9, -60 - i));
        }
        half.blocks.push_back(std::move(trace));
    }
    ReportBlock signal{"Signal, last two minutes", {}};
    for (int s = 0; s < 120; ++s)
        signal.lines.push_back(line("%.0f s: %.1f dBm (%d)", s, -55 - (s * 13 % 29) * 0.7, s % 3));
    half.blocks.push_back(std::move(signal));
    for (int i = 0; i < 4000; ++i) {
        half.events.push_back(
            {start + Seconds(i * 3.25), line("link rssi %.1f dBm smoothed %.2f dBm, write queue %d",
                                             -50 - (i * 17 % 41) * 0.8, -52 - (i * 7 % 37) * 0.61, i % 5)});
    }
    return half;
}

// Passes of the fitting loop, counted back from what its notes say was dropped.
int passesOf(const ReportSection& original, const ReportSection& fitted) {
    std::size_t events = original.events.size();
    std::size_t droppedEvents = events - fitted.events.size();
    int passes = 1;
    while (droppedEvents > 0) {
        const std::size_t count = std::max<std::size_t>(1, events / 10);
        events -= count;
        droppedEvents -= std::min(count, droppedEvents);
        ++passes;
    }
    std::vector<std::size_t> lines;
    std::size_t droppedLines = 0;
    for (std::size_t b = 0; b < original.blocks.size(); ++b) {
        lines.push_back(original.blocks[b].lines.size());
        droppedLines += lines.back() - fitted.blocks[b].lines.size();
    }
    while (droppedLines > 0) {
        auto longest = std::max_element(lines.begin(), lines.end());
        const std::size_t count = std::max<std::size_t>(1, *longest / 10);
        *longest -= count;
        droppedLines -= std::min(count, droppedLines);
        ++passes;
    }
    return passes + (fitted.notes.size() > original.notes.size() ? 1 : 0);
}

void fitWorstComputerHalf(benchmark::State& state) {
    const ReportSection half = worstComputerHalf();
    std::optional<std::vector<std::uint8_t>> payload;
    for (auto _ : state) {
        payload = half.compressed(ReportTransfer::sectionBudget);
        benchmark::DoNotOptimize(payload);
    }
    const auto fitted = payload ? ReportSection::fromPayload(*payload) : std::nullopt;
    if (!fitted) {
        state.SkipWithError("the half did not fit or did not read back");
        return;
    }
    state.counters["passes"] = passesOf(half, *fitted);
    state.counters["payload bytes"] = double(payload->size());
    state.counters["events kept"] = double(fitted->events.size());
}

void refuseInflationBomb(benchmark::State& state) {
    const std::vector<std::uint8_t> zeros(ReportSection::maxInflatedSize + 100'000, 0);
    const auto bomb = *Deflate::compress(zeros, zeros.size());
    for (auto _ : state) {
        const auto section = ReportSection::fromPayload(bomb);
        if (section) {
            state.SkipWithError("a payload past the cap was read");
            break;
        }
    }
    state.counters["payload bytes"] = double(bomb.size());
}

}  // namespace

BENCHMARK(fitWorstComputerHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(refuseInflationBomb)->Unit(benchmark::kMillisecond);
