#pragma once

#include <optional>
#include <string>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// One lock as the coordinator decided it, or one heads-up warning as it was issued, before
// learning files it.
struct LockSnapshot {
    std::string reason;  // the lock reason's name, "earlyWarning" or "test"
    VelmorandCore::Date at;
    VelmorandCore::Settings settings;  // the stored engine settings at the decision
    std::optional<double> smoothed;
    std::optional<double> raw;
    std::string trace;                  // the records before the lock, then a lock marker
    std::optional<double> headsUpLead;  // s from the warning to the lock; -1 when none went out
    std::optional<VelmorandCore::HeadsUpIssue> headsUpIssue;
    bool operator==(const LockSnapshot&) const = default;
};

}  // namespace Velmorand
