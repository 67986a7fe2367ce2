#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// The device a half of a problem report comes from.
enum class ReportSide { mac, iPhone };

// The text is the stored value and the side's name; matched exactly ("mac" is no side).
template <>
struct EnumTable<ReportSide> {
    static constexpr TextCase<ReportSide> cases[] = {
        {ReportSide::mac, "Mac"},
        {ReportSide::iPhone, "iPhone"},
    };
};

constexpr std::string_view name(ReportSide side) { return toText(side); }
// "[Mac]", "[iPhone]".
std::string bracketed(ReportSide side);

// One timed line of a half's event log.
struct ReportEvent {
    Date at;
    std::string text;

    bool operator==(const ReportEvent&) const = default;
};

// The order of every stable sort of report times, oldest first. A time that is not finite
// counts as the oldest (so the fitting loop drops it first, as it cannot be written), and
// NaN is never compared, which would break the sort.
bool isOlder(Date a, Date b);
inline bool isOlderEvent(const ReportEvent& a, const ReportEvent& b) { return isOlder(a.at, b.at); }

// A titled group of detail lines.
struct ReportBlock {
    std::string title;
    std::vector<std::string> lines;

    bool operator==(const ReportBlock&) const = default;
};

// One device's half of a problem report. On the link it travels as compact JSON
// ({"side", "blocks": [{"title", "lines"}], "events": [{"at", "text"}], "notes"}, "at" in
// Unix seconds) in one raw DEFLATE stream.
struct ReportSection {
    // The most a reader inflates a payload to.
    static constexpr std::size_t maxInflatedSize = 4'194'304;

    ReportSide side = ReportSide::mac;
    std::vector<ReportBlock> blocks;
    std::vector<ReportEvent> events;
    std::vector<std::string> notes;

    // The payload, at most `budget` bytes long, with the events oldest first. Until it fits,
    // the oldest tenth of the events goes (at least one), then the last tenth of the longest
    // block's lines; notes then say how many were left out, unless they would break the
    // budget. Nothing when it cannot fit once every event and line is gone.
    std::optional<std::vector<std::uint8_t>> compressed(std::int64_t budget) const;

    // One encoding pass without a budget: the JSON as it stands, then DEFLATE. Nothing when
    // an event's time is not finite. Texts that are not valid UTF-8 are written with U+FFFD
    // in place of each bad sequence.
    std::optional<std::vector<std::uint8_t>> compressedData() const;

    // A half read back from its payload; nothing for an empty, damaged or oversized
    // payload or JSON that is not a section.
    static std::optional<ReportSection> fromPayload(std::span<const std::uint8_t> payload);

    // Raw DEFLATE inflated into room for `cap` + 1 bytes in one pass; nothing when the
    // stream is damaged or truncated, inflates to nothing or to more than `cap` bytes.
    static std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> payload, std::size_t cap);

    static ReportSection fromJson(const Json& value);  // throws DecodeError

    bool operator==(const ReportSection&) const = default;
};

}  // namespace VelmorandCore
