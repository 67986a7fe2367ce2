// Reading a journal of 1 MB (the size at which it rotates) that is damaged line after line.
// A line that cannot be one JSON object must cost next to nothing: 1 MB of "{" lines reads
// to no records in well under 50 ms. Good lines are the reference; a line that is a whole
// object but no record is refused by the strict readers, at the cost of one DecodeError.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VelmorandCore/engine/Journal.hpp"

namespace {

using namespace VelmorandCore;

constexpr std::size_t journalSize = 1'000'000;

std::string goodLine() {
    return FeedbackRecord(LockVerdict::mistake, 7, Date::fromUnix(1772352930), std::nullopt).jsonString();
}

std::string journalOf(const std::string& line) {
    std::string text;
    while (text.size() < journalSize) text += line + '\n';
    return text;
}

// Damage by case: 0 "{" alone, 1 lines cut in half, 2 objects that are no record, 3 good lines.
std::string journal(std::int64_t damage) {
    const std::string good = goodLine();
    switch (damage) {
        case 0: return journalOf("{");
        case 1: return journalOf(good.substr(0, good.size() / 2));
        case 2: return journalOf(R"({"lockID":7})");
        default: return journalOf(good);
    }
}

void readJournal(benchmark::State& state) {
    const std::string text = journal(state.range(0));
    const std::size_t expected = state.range(0) == 3 ? text.size() / (goodLine().size() + 1) : 0;
    for (auto _ : state) {
        const auto records = Journal::readFeedback(text);
        if (records.size() != expected) {
            state.SkipWithError("the journal read to the wrong records");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(readJournal)->ArgName("damage")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
