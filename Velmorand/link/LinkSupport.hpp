#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/SystemLog.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

// Small pieces the controllers of the phone link share: their log lines and wall-clock spans.
namespace Velmorand::LinkSupport {

// A line of the phone link in the system log.
inline void logLink(SystemLog& log, std::string_view text) { log.info(logSubsystem, "link", text); }

inline std::string yesNo(bool value) { return value ? "yes" : "no"; }

// The number with its fraction cut off toward zero, so -0.4 is "0", never "-0".
inline std::string wholeNumber(double value) {
    return std::to_string(VelmorandCore::saturatingCast<std::int64_t>(value));
}

inline std::string wholeSeconds(VelmorandCore::Seconds span) { return wholeNumber(span.count()); }

inline std::string issueText(std::optional<VelmorandCore::HeadsUpIssue> issue) {
    return issue ? std::string(toText(*issue)) : std::string("unknown");
}

// A wall clock set back makes the span negative; that counts as due, never as a long wait.
inline bool atLeastOrBackwards(VelmorandCore::Seconds span, VelmorandCore::Seconds limit) {
    return span >= limit || span < VelmorandCore::Seconds(0);
}

}  // namespace Velmorand::LinkSupport
