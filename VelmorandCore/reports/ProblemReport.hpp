#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/reports/ReportMissing.hpp"
#include "VelmorandCore/reports/ReportRedactor.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// The plain-text problem report that the user mails: a header, each device's half and one
// timeline on this device's clock; with its file name, mail subject and version line. Fixed
// English in the POSIX locale; every time in the given IANA zone.
namespace ProblemReport {

// One line of the merged timeline.
struct Row {
    Date at;  // the other device's events already moved onto this device's clock
    ReportSide side = ReportSide::mac;
    std::size_t index = 0;  // the event's place in its own half
    std::string text;

    bool operator==(const Row&) const = default;
};

// Earlier first; at the same time a device keeps its own order, and the Mac goes before the iPhone.
bool rowOrder(const Row& a, const Row& b);

// The whole report, ending in a line feed. Both halves (and the sentence on a missing one)
// are redacted again here, and no value starts a line of its own: each line break in a
// value is written as a blank. A missing reason counts as not asked; the clock estimate
// counts only with the other half.
std::string text(const ReportSection& own, const std::optional<ReportSection>& other,
                 const std::optional<ReportMissing>& missing, const std::optional<ClockEstimate>& clock, Date time,
                 std::string_view timeZoneID, const ReportRedactor& redactor);

// How every report file's name begins; the launch sweep removes only such files.
inline constexpr std::string_view fileNamePrefix = "velmorand-report-";
// "velmorand-report-2024-05-06-1403.txt".
std::string fileName(Date time, std::string_view timeZoneID);
// "Velmorand problem report (Mac <build>, iPhone <build>)", "?" for a missing build.
std::string subject(const std::optional<std::string>& macBuild, const std::optional<std::string>& iPhoneBuild);

// From the first block titled "Device" only: the rest of its first "App build: " line.
std::optional<std::string> appBuild(const ReportSection& section);
// From the first block titled "Device" only: its first "macOS: " or "iOS: " line, whole.
std::optional<std::string> osLine(const ReportSection& section);
// "<name> <build>", then " (<OS line>)" when there is one; nothing without a build.
std::optional<std::string> versionPart(std::string_view name, const std::optional<ReportSection>& section);
// The Mac's and the iPhone's version parts joined by " · "; empty when neither has one.
std::string versionLine(const std::optional<ReportSection>& mac, const std::optional<ReportSection>& iPhone);

}  // namespace ProblemReport

}  // namespace VelmorandCore
