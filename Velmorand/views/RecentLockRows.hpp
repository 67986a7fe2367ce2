#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/support/Date.hpp"

namespace Velmorand {

// The collapsible list of recent automatic locks under the signal chart: one row per lock,
// oldest first, each with its date and time, the user's answer and why it locked.
struct RecentLockRow {
    std::uint16_t id = 0;
    std::string when;
    std::optional<std::string> answer;  // the answer the user gave on the phone
    std::optional<std::string> reason;
    std::optional<std::string> headsUp;
    bool operator==(const RecentLockRow&) const = default;
};

namespace RecentLocksText {
std::string header();
// The header's accessibility value.
std::string state(bool open);
}  // namespace RecentLocksText

// `dateTime` gives a lock's date (abbreviated) and time (short) in the user's locale.
std::vector<RecentLockRow> recentLockRows(const std::vector<VelmorandCore::LockContext>& locks,
                                          const std::function<std::string(VelmorandCore::Date)>& dateTime);

}  // namespace Velmorand
