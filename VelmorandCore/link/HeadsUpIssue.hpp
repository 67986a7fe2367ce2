#pragma once

#include <optional>
#include <string_view>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

// Why no heads-up warning could go out before a lock.
enum class HeadsUpIssue {
    noConnection,
    notReady,
    tooOld,
    noticeOff,
};

std::string_view toText(HeadsUpIssue issue);
std::optional<HeadsUpIssue> headsUpIssueFromText(std::string_view text);  // exact match only

// The phrase written into the log.
std::string_view explanation(HeadsUpIssue issue);

namespace json {
Json headsUpIssue(HeadsUpIssue issue);
HeadsUpIssue toHeadsUpIssue(const Json& value);  // throws DecodeError
}  // namespace json

}  // namespace VelmorandCore
