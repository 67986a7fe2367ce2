#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VelmorandCore/engine/ContextReason.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// The record of one lock (or heads-up warning): when and why, with which settings and
// signal, the trace before it, and what later became of it. Only the id is fixed.
class LockContext {
public:
    LockContext(std::uint16_t id, Date at, ContextReason reason, Settings settings, std::optional<double> smoothed,
                std::optional<double> raw, std::string trace, std::optional<LockVerdict> verdict = std::nullopt,
                std::optional<FeedbackOutcome> outcome = std::nullopt,
                std::optional<Seconds> headsUpLead = std::nullopt,
                std::optional<HeadsUpIssue> headsUpIssue = std::nullopt,
                std::optional<Seconds> lockCardDelay = std::nullopt);

    std::uint16_t id() const { return id_; }

    Date at;  // wall clock, when the lock was decided
    ContextReason reason;
    Settings settings;                         // in force at the lock
    std::optional<double> smoothed;            // status's smoothed signal at the lock
    std::optional<double> raw;                 // status's last reading at the lock
    std::string trace;                         // debug-log text of the last 30 s
    std::optional<LockVerdict> verdict;        // the user's answer
    std::optional<FeedbackOutcome> outcome;    // what the computer did with it
    std::optional<Seconds> headsUpLead;        // from the last warning to the lock; -1 s: none went out
    std::optional<HeadsUpIssue> headsUpIssue;  // why no warning went out
    std::optional<Seconds> lockCardDelay;      // until the lock card reached the phone
    std::optional<bool> changeKept;            // the user kept a change made after the answer

    bool operator==(const LockContext&) const = default;

    // The date is a number in the ledger file and ISO-8601 text in journal lines.
    Json toJson(DateForm form) const;
    static LockContext fromJson(const Json& value, DateForm form);

private:
    std::uint16_t id_;
};

}  // namespace VelmorandCore
