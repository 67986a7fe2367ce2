#include "VelmorandCore/reports/ProblemReport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "VelmorandCore/support/FixedDateFormat.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore::ProblemReport {
namespace {

constexpr std::string_view reportTimePattern = "yyyy-MM-dd HH:mm:ss xx";
constexpr std::string_view fileTimePattern = "yyyy-MM-dd-HHmm";
// Only a wild time from the other device comes here; its line is kept.
constexpr std::string_view unplaceableTime = "(time unknown)";

constexpr std::string_view leftOutOnPurpose =
    "Left out on purpose: the Mac's, iPhone's and your names, notification text, your Apple Account, network names "
    "and addresses, and location. Signal readings are numbers and times only.";

ReportSide otherSide(ReportSide side) { return side == ReportSide::mac ? ReportSide::iPhone : ReportSide::mac; }

std::string twoDigits(std::int64_t value) {
    std::string digits = std::to_string(value);
    if (value < 10) digits.insert(digits.begin(), '0');
    return digits;
}

// "UTC+02:00": the zone's offset at that time, seconds cut.
std::string zoneText(const FixedDateFormat& format, Date time) {
    const auto offset = saturatingCast<std::int64_t>(format.offsetFromUTC(time).value_or(Seconds(0)).count());
    const std::int64_t absolute = offset < 0 ? -offset : offset;
    return std::string("UTC") + (offset >= 0 ? "+" : "-") + twoDigits(absolute / 3600) + ":" +
           twoDigits(absolute % 3600 / 60);
}

std::string clockLine(ReportSide own, ReportSide other, const std::optional<ClockEstimate>& clock) {
    const std::string otherName(name(other));
    if (!clock) return "Clock: not measured. The " + otherName + "'s times are as its own clock said.";
    const double ahead = clock->otherAhead.count();
    return "Clock: the " + otherName + "'s clock was " + formatFixed(std::fabs(ahead), 1) + " s " +
           (ahead >= 0 ? "ahead of" : "behind") + " the " + std::string(name(own)) + "'s (give or take " +
           formatFixed(clock->uncertainty.count(), 1) + " s). Its times below are moved by that amount.";
}

// Appended rather than joined with +, which g++ 12 at -O3 mistakes for an overlapping copy.
std::string bracketed(const std::string& title) {
    std::string text = "[";
    text += title;
    text += ']';
    return text;
}

void appendSection(std::vector<std::string>& lines, const ReportSection& section) {
    lines.emplace_back();
    lines.push_back("=== " + std::string(name(section.side)) + " ===");
    for (const auto& note : section.notes) lines.push_back("Note: " + oneLine(note));
    for (const auto& block : section.blocks) {
        lines.push_back(bracketed(oneLine(block.title)));
        for (const auto& line : block.lines) lines.push_back("  " + oneLine(line));
    }
}

void appendRows(std::vector<Row>& rows, const ReportSection& section, Seconds shift) {
    for (std::size_t i = 0; i < section.events.size(); ++i) {
        rows.push_back({section.events[i].at - shift, section.side, i, section.events[i].text});
    }
}

const ReportBlock* deviceBlock(const ReportSection& section) {
    const auto block = std::find_if(section.blocks.begin(), section.blocks.end(),
                                    [](const ReportBlock& b) { return b.title == "Device"; });
    return block == section.blocks.end() ? nullptr : &*block;
}

std::optional<std::string> deviceLine(const ReportSection& section, std::initializer_list<std::string_view> prefixes) {
    const ReportBlock* block = deviceBlock(section);
    if (!block) return std::nullopt;
    for (const auto& line : block->lines) {
        for (const auto prefix : prefixes) {
            if (line.starts_with(prefix)) return line;
        }
    }
    return std::nullopt;
}

}  // namespace

bool rowOrder(const Row& a, const Row& b) {
    if (isOlder(a.at, b.at)) return true;
    if (isOlder(b.at, a.at)) return false;
    if (a.side == b.side) return a.index < b.index;
    return a.side == ReportSide::mac;
}

std::string text(const ReportSection& ownHalf, const std::optional<ReportSection>& otherHalf,
                 const std::optional<ReportMissing>& missing, const std::optional<ClockEstimate>& clock, Date time,
                 std::string_view timeZoneID, const ReportRedactor& redactor) {
    const ReportSection own = redactor.redact(ownHalf);
    const std::optional<ReportSection> other = otherHalf ? std::optional(redactor.redact(*otherHalf)) : std::nullopt;
    const std::string ownName(name(own.side));
    const ReportSide otherSideOfOwn = otherSide(own.side);
    const std::string otherName(name(otherSideOfOwn));

    const FixedDateFormat format(reportTimePattern, timeZoneID);
    const auto reportTime = [&](Date at) { return format.text(at).value_or(std::string(unplaceableTime)); };

    std::vector<std::string> lines{
        "Velmorand problem report",
        "Made " + reportTime(time) + " on the " + ownName + ".",
        "Times are in the " + ownName + "'s time zone (" + zoneText(format, time) +
            "), to the second. Two events in the same second may be in either order here.",
    };
    if (other) {
        lines.push_back(clockLine(own.side, otherSideOfOwn, clock));
        lines.push_back("Included: " + ownName + ", " + otherName + ".");
    } else {
        lines.push_back("Included: " + ownName + ".");
        const std::string sentence = missing.value_or(ReportMissing::notAsked()).sentence(otherSideOfOwn);
        lines.push_back("Not included: " + oneLine(redactor.redactLine(sentence)));
    }
    lines.emplace_back(leftOutOnPurpose);
    appendSection(lines, own);
    if (other) appendSection(lines, *other);

    lines.emplace_back();
    lines.push_back("=== Timeline (" + (other ? std::string("both devices") : ownName + " only") +
                    ", oldest first) ===");
    std::vector<Row> rows;
    appendRows(rows, own, Seconds(0));
    if (other) appendRows(rows, *other, clock ? clock->otherAhead : Seconds(0));
    std::stable_sort(rows.begin(), rows.end(), rowOrder);
    for (const Row& row : rows)
        lines.push_back(reportTime(row.at) + " " + bracketed(row.side) + " " + oneLine(row.text));

    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

std::string fileName(Date time, std::string_view timeZoneID) {
    const auto stamp = FixedDateFormat(fileTimePattern, timeZoneID).text(time);
    // A time the calendar cannot place still gives a name the launch sweep finds.
    return std::string(fileNamePrefix) + (stamp ? *stamp : "undated") + ".txt";
}

std::string subject(const std::optional<std::string>& macBuild, const std::optional<std::string>& iPhoneBuild) {
    // A build comes from a half's text; a line break in a mail subject would start a header.
    return oneLine("Velmorand problem report (Mac " + macBuild.value_or("?") + ", iPhone " + iPhoneBuild.value_or("?") +
                   ")");
}

std::optional<std::string> appBuild(const ReportSection& section) {
    constexpr std::string_view prefix = "App build: ";
    const auto line = deviceLine(section, {prefix});
    if (!line) return std::nullopt;
    return line->substr(prefix.size());
}

std::optional<std::string> osLine(const ReportSection& section) { return deviceLine(section, {"macOS: ", "iOS: "}); }

std::optional<std::string> versionPart(std::string_view name, const std::optional<ReportSection>& section) {
    if (!section) return std::nullopt;
    const auto build = appBuild(*section);
    if (!build) return std::nullopt;
    std::string part = std::string(name) + " " + *build;
    if (const auto os = osLine(*section)) part += " (" + *os + ")";
    return part;
}

std::string versionLine(const std::optional<ReportSection>& mac, const std::optional<ReportSection>& iPhone) {
    std::string line;
    for (const auto& part : {versionPart("Mac", mac), versionPart("iPhone", iPhone)}) {
        if (!part) continue;
        if (!line.empty()) line += " \u00B7 ";
        line += *part;
    }
    return oneLine(line);
}

}  // namespace VelmorandCore::ProblemReport
