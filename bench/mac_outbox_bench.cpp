// A problem report queues a few hundred packets (about 360 for a full section) while the
// other writes keep coming. Queuing and pumping those writes must cost the same however
// long the report lane is: each benchmark runs with 36, 360 and 3,600 packets waiting, and
// the complexity fit should come out flat.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "VelmorandCore/link/MacOutbox.hpp"

using namespace VelmorandCore;

namespace {

using Kind = MacOutbox::Kind;

const std::vector<std::uint8_t> packet(180, 0x5A);
const std::vector<std::uint8_t> frame{0x0C, 0x01, 0x01, 0x00, 0x07};

ContinuousInstant second(std::int64_t n) { return ContinuousInstant(Seconds(static_cast<double>(n))); }

MacOutbox withReports(std::int64_t count) {
    MacOutbox outbox;
    for (std::int64_t i = 0; i < count; ++i) outbox.enqueue(Kind::report(), packet, second(0));
    return outbox;
}

// Writes that replace their predecessor, so every lane keeps its length.
void BM_EnqueueBesideReports(benchmark::State& state) {
    auto outbox = withReports(state.range(0));
    std::int64_t now = 1;
    for (auto _ : state) {
        outbox.enqueue(Kind::heartbeat(), frame, second(now));
        outbox.enqueue(Kind::pauseStatus(), frame, second(now));
        outbox.enqueue(Kind::standingDown(), frame, second(now));
        ++now;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnqueueBesideReports)->Arg(36)->Arg(360)->Arg(3600)->Complexity();

// A second of traffic: a warning, a message and a heartbeat go ahead of the reports; then one
// packet goes out and the next is queued behind the others.
void BM_PumpBesideReports(benchmark::State& state) {
    auto outbox = withReports(state.range(0));
    std::int64_t now = 1;
    for (auto _ : state) {
        outbox.enqueue(Kind::warning(static_cast<std::uint16_t>(now)), frame, second(now));
        outbox.enqueue(Kind::message(), frame, second(now));
        outbox.enqueue(Kind::heartbeat(), frame, second(now));
        outbox.enqueue(Kind::report(), packet, second(now));
        for (int write = 0; write < 4; ++write) {
            benchmark::DoNotOptimize(outbox.next(second(now)));
            outbox.finish(second(now));
        }
        ++now;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PumpBesideReports)->Arg(36)->Arg(360)->Arg(3600)->Complexity();

}  // namespace
