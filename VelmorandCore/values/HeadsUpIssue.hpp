#pragma once

#include <string_view>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// Why no heads-up warning could go out before a lock.
enum class HeadsUpIssue {
    noConnection,
    notReady,
    tooOld,
    noticeOff,
};

template <>
struct EnumTable<HeadsUpIssue> {
    static constexpr TextCase<HeadsUpIssue> cases[] = {
        {HeadsUpIssue::noConnection, "noConnection"},
        {HeadsUpIssue::notReady, "notReady"},
        {HeadsUpIssue::tooOld, "tooOld"},
        {HeadsUpIssue::noticeOff, "noticeOff"},
    };
};

// The phrase written into the log.
std::string_view explanation(HeadsUpIssue issue);

}  // namespace VelmorandCore
