// Replays arbitrary bytes as a debug log and, for traces of a few minutes, runs the missed-lock
// analysis on them. Nothing may crash or hang; each lock must show up as one lock marker, and
// each record that stands for an event as one event record.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "VelmorandCore/reports/LockSuggestion.hpp"
#include "VelmorandCore/reports/Replay.hpp"

using namespace VelmorandCore;

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = DebugLogRecord::parse(text);
    const auto replayed = Replay::runDebugLog(text, Settings::standard(), FastDropRule::standard(), Seconds(1));
    if (const auto* error = std::get_if<DebugLogRecord::ParseError>(&parsed)) {
        check(std::get<DebugLogRecord::ParseError>(replayed) == *error);
        return 0;
    }
    const auto& records = std::get<std::vector<DebugLogRecord>>(parsed);
    const auto& result = std::get<ReplayResult>(replayed);

    const auto isLock = [](const DebugLogRecord& r) { return r.kind == DebugLogRecord::Kind::lock; };
    const auto events =
        std::count_if(records.begin(), records.end(), [](const auto& r) { return r.event().has_value(); });
    check(std::count_if(result.records.begin(), result.records.end(), isLock) ==
          static_cast<std::ptrdiff_t>(result.locks.size()));
    check(static_cast<std::ptrdiff_t>(result.records.size() - result.locks.size()) == events);

    // The analysis replays up to 87 times, each with its gaps filled: keep to traces of a few
    // minutes, as the app passes it.
    double forward = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const double gap = uptimeSeconds(records[i].time) - uptimeSeconds(records[i - 1].time);
        forward += std::isnan(gap) ? HUGE_VAL : std::max(gap, 0.0);
    }
    const bool brief = records.size() <= 1'000 && forward <= 600;
    if (brief) {
        const LockSuggestion suggestion(records, Settings::standard());
        check(!suggestion.text().empty());
    }
    return 0;
}
