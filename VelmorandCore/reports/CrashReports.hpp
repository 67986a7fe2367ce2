#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Time.hpp"

// The app's newest crash report, picked from a folder listing and condensed for the crash
// prompt's mail. A report is two JSON objects, a one-line header and a body; besides the
// usual keys the app's crash handler writes "images" (the loaded images, each with a
// "name") and, in "termination", "summary" (the termination's one-line text).
namespace VelmorandCore::CrashReports {

// The app's name in its crash reports: the crash handler writes it, the reporter offers only
// reports that carry it.
inline constexpr std::string_view appBundleID = "com.velmorand.mac";

inline constexpr Seconds maxAge = fourteenDays;

struct ReportFile {
    std::string name;
    Date modified;

    bool operator==(const ReportFile&) const = default;
};

struct Summary {
    std::string appVersion = "?";
    std::string build = "?";
    std::string osVersion = "?";
    std::string exception = "unknown";  // the type, then the signal in parentheses when named
    std::optional<std::string> reason;
    std::vector<std::string> topFrames;  // at most 10 of the crashed thread: "image: symbol"

    // "Velmorand <version> (<build>) on <system>", "Crash: ...", "Reason: ..." when known,
    // "Where:" and the frames indented by two spaces; no newline at the end.
    std::string text() const;

    bool operator==(const Summary&) const = default;
};

// "Velmorand….ips", case included.
bool isOwnReport(std::string_view fileName);

// The newest own report later than `seenUntil` and at most 14 days old (a date in the
// future counts as new); of two with the same date, the one listed first.
std::optional<ReportFile> newestReport(std::span<const ReportFile> listing, Date seenUntil, Date now);

// Nothing unless the text is two JSON objects and the header's "bundleID" is this app's;
// anything missing or mistyped inside falls back to "?", "unknown", no reason or no frames.
std::optional<Summary> summary(std::string_view text, std::string_view bundleID);

// The JSON object the text holds; nothing for any other text.
std::optional<Json> jsonObject(std::string_view text);

// "image: symbol" of one frame, "?" for an image index out of range or a missing symbol.
std::string frameText(const Json& frame, std::span<const std::string> imageNames);

}  // namespace VelmorandCore::CrashReports
