// The label normal form must stay linear in the text's length, however long the text.

#include <benchmark/benchmark.h>

#include <string>

#include "VelmorandCore/link/Label.hpp"

namespace {

void NormalFormOfLongText(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "e\xCC\x81 \t\xF0\x9F\x91\xA8\xE2\x80\x8D";
    for (auto _ : state) benchmark::DoNotOptimize(VelmorandCore::normalizedLabel(text, 40));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(NormalFormOfLongText)->RangeMultiplier(8)->Range(64, 1 << 21)->Complexity(benchmark::oN);

}  // namespace
