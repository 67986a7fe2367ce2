#include "VelmorandCore/link/HeadsUpIssue.hpp"

#include <array>
#include <string>

namespace VelmorandCore {
namespace {

struct Row {
    HeadsUpIssue issue;
    std::string_view text;
    std::string_view explanation;
};

constexpr std::array<Row, 4> rows{{
    {HeadsUpIssue::noConnection, "noConnection", "no connection to the iPhone"},
    {HeadsUpIssue::notReady, "notReady", "the connection to the iPhone was not ready"},
    {HeadsUpIssue::tooOld, "tooOld", "the iPhone's app is too old"},
    {HeadsUpIssue::noticeOff, "noticeOff", "the notice is switched off"},
}};

const Row& rowOf(HeadsUpIssue issue) { return rows[static_cast<std::size_t>(issue)]; }

}  // namespace

std::string_view toText(HeadsUpIssue issue) { return rowOf(issue).text; }

std::string_view explanation(HeadsUpIssue issue) { return rowOf(issue).explanation; }

std::optional<HeadsUpIssue> headsUpIssueFromText(std::string_view text) {
    for (const auto& row : rows) {
        if (row.text == text) return row.issue;
    }
    return std::nullopt;
}

namespace json {

Json headsUpIssue(HeadsUpIssue issue) { return Json(std::string(toText(issue))); }

HeadsUpIssue toHeadsUpIssue(const Json& value) {
    const auto issue = headsUpIssueFromText(toString(value));
    if (!issue) throw DecodeError("unknown heads-up issue");
    return *issue;
}

}  // namespace json
}  // namespace VelmorandCore
