// Redacts arbitrary texts with arbitrary names and writes them into a problem report. None
// may crash; every redacted text is valid UTF-8 and keeps what it was not told to remove,
// and no value, however it breaks lines, adds a line to the report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.hpp"
#include "VelmorandCore/reports/ProblemReport.hpp"
#include "VelmorandCore/support/Text.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

ReportSection section(FuzzInput& input, ReportSide side) {
    ReportSection out{side, {}, {}, {}};
    for (int i = input.byte() % 3; i > 0; --i) {
        ReportBlock block{input.text(24), {}};
        for (int j = input.byte() % 3; j > 0; --j) block.lines.push_back(input.text(48));
        out.blocks.push_back(std::move(block));
    }
    for (int i = input.byte() % 4; i > 0; --i) {
        // Any finite time, including ones no calendar can place.
        const double at =
            static_cast<double>(static_cast<std::int64_t>(input.u64())) * (input.byte() % 2 ? 1e-3 : 1e290);
        out.events.push_back({Date{at}, input.text(48)});
    }
    if (input.byte() % 2) out.notes.push_back(input.text(32));
    return out;
}

std::size_t lineCount(const std::string& text) {
    std::size_t count = 0;
    forEachLine(text, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

// An empty line, the heading, the notes, and each block's title and lines.
std::size_t halfLines(const ReportSection& half) {
    std::size_t count = 2 + half.notes.size() + half.blocks.size();
    for (const auto& block : half.blocks) count += block.lines.size();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input({data, size});
    std::vector<std::string> names;
    for (int i = input.byte() % 4; i > 0; --i) names.push_back(input.text(12));
    const ReportRedactor redactor(names);

    const std::string text = input.text(96);
    const std::string redacted = redactor.redactLine(text);
    check(isValidUtf8(redacted));
    // Every rule needs one of these characters; without them and without names, valid text
    // comes back as it was.
    if (redactor.secrets().empty() && isValidUtf8(text) && text.find_first_of("@/:-.") == std::string::npos) {
        check(redacted == text);
    }

    const ReportSection own = section(input, ReportSide::mac);
    const bool withOther = input.byte() % 2;
    const ReportSection other = section(input, ReportSide::iPhone);
    const std::optional<ClockEstimate> clock =
        input.byte() % 2 ? std::optional(ClockEstimate{Seconds(static_cast<std::int32_t>(input.u32()) / 1000.0),
                                                       Seconds(input.byte() / 10.0)})
                         : std::nullopt;
    const std::string report = ProblemReport::text(own, withOther ? std::optional(other) : std::nullopt, std::nullopt,
                                                   clock, Date::fromUnix(1'714'996'999),
                                                   input.byte() % 2 ? "Asia/Kathmandu" : "Europe/Berlin", redactor);
    check(isValidUtf8(report) && report.ends_with('\n'));
    // Six header lines, each half, the timeline's empty line, heading and one row per event,
    // and the empty piece after the last line feed: no value adds a line.
    std::size_t expected = 6 + halfLines(own) + 2 + own.events.size() + 1;
    if (withOther) expected += halfLines(other) + other.events.size();
    check(lineCount(report) == expected);
    return 0;
}
