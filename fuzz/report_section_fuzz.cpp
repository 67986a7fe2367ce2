// Report halves from arbitrary bytes: read as a compressed payload, read as the JSON inside
// one, and built from the bytes (texts that need not be UTF-8, times that need not be
// finite) and written. Whatever reads must write again and read back the same; a written
// half must read back; the fitting must give a readable payload within its budget, or nothing.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "FuzzInput.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Text.hpp"

using namespace VelmorandCore;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Times pass through Unix seconds on the way, which may move the last bits.
bool sameTime(Date a, Date b) {
    const double scale = std::max({std::abs(a.secondsSince2001), std::abs(b.secondsSince2001), 1e9});
    return std::abs(a.secondsSince2001 - b.secondsSince2001) <= scale * 1e-12;
}

// Texts compare as written: each invalid UTF-8 sequence becomes U+FFFD.
bool sameText(const std::string& written, const std::string& read) {
    return isValidUtf8(read) && (!isValidUtf8(written) || written == read);
}

bool sameTexts(const std::vector<std::string>& written, const std::vector<std::string>& read) {
    return std::equal(written.begin(), written.end(), read.begin(), read.end(), sameText);
}

bool sameSection(const ReportSection& written, const ReportSection& read) {
    if (written.side != read.side || !sameTexts(written.notes, read.notes) ||
        written.blocks.size() != read.blocks.size() || written.events.size() != read.events.size()) {
        return false;
    }
    for (std::size_t i = 0; i < written.blocks.size(); ++i) {
        if (!sameText(written.blocks[i].title, read.blocks[i].title) ||
            !sameTexts(written.blocks[i].lines, read.blocks[i].lines)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < written.events.size(); ++i) {
        if (!sameText(written.events[i].text, read.events[i].text) ||
            !sameTime(written.events[i].at, read.events[i].at)) {
            return false;
        }
    }
    return true;
}

// The reader's two steps under a cap that suits inputs this small: the full 4 MiB area costs
// the sanitizer more than the rest of a run.
std::optional<ReportSection> readPayload(std::span<const std::uint8_t> payload) {
    const auto json = ReportSection::inflate(payload, 60'000);
    if (!json) return std::nullopt;
    return decodeJson<ReportSection>(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
}

// A payload just written must read.
std::optional<ReportSection> readBack(const std::vector<std::uint8_t>& payload) {
    auto section = readPayload(payload);
    check(section.has_value());
    return section;
}

void fit(const ReportSection& section, std::int64_t budget) {
    if (const auto fitted = section.compressed(budget)) {
        check(std::int64_t(fitted->size()) <= budget);
        const auto back = readBack(*fitted);
        check(back && back->blocks.size() == section.blocks.size() && back->events.size() <= section.events.size());
    }
}

void roundTrip(const ReportSection& section, bool alsoFit) {
    const bool writable = std::all_of(section.events.begin(), section.events.end(),
                                      [](const ReportEvent& event) { return event.at.isFinite(); });
    const auto payload = section.compressedData();
    check(payload.has_value() == writable);
    if (payload) {
        const auto back = readBack(*payload);
        check(back && sameSection(section, *back));
    }
    if (!alsoFit) return;
    // Budgets near the size keep the fitting quick while still dropping.
    const std::int64_t size = payload ? std::int64_t(payload->size()) : 512;
    fit(section, size - std::int64_t(section.events.size() % 64));
}

ReportSection built(FuzzInput& in) {
    ReportSection section{in.byte() % 2 ? ReportSide::mac : ReportSide::iPhone};
    for (int b = in.byte() % 4; b > 0; --b) {
        ReportBlock block{in.text(12), {}};
        for (int l = in.byte() % 6; l > 0; --l) block.lines.push_back(in.text(40));
        section.blocks.push_back(std::move(block));
    }
    for (int e = in.byte() % 12; e > 0; --e) {
        // Mostly plausible times, sometimes any bit pattern (NaN and infinities included).
        const double at = in.byte() % 4 ? 1.7e9 + double(in.u32()) / 4 : std::bit_cast<double>(in.u64());
        section.events.push_back({Date::fromUnix(at), in.text(40)});
    }
    for (int n = in.byte() % 3; n > 0; --n) section.notes.push_back(in.text(30));
    return section;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    // The reader itself on a sixteenth of the inputs, its steps under a smaller cap on all.
    const auto read = size % 16 == 0 ? ReportSection::fromPayload(bytes) : readPayload(bytes);
    if (read) roundTrip(*read, false);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto section = decodeJson<ReportSection>(text)) roundTrip(*section, false);

    FuzzInput in(bytes);
    roundTrip(built(in), true);

    if (!bytes.empty()) {
        const std::size_t cap = bytes[0];
        if (const auto inflated = ReportSection::inflate(bytes.subspan(1), cap)) {
            check(!inflated->empty() && inflated->size() <= cap);
        }
    }
    return 0;
}
