#pragma once

#include <string>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The last two minutes of engine records: the signal chart draws from it, and each lock
// files a snapshot of it. Reads no clock: `now` is given, on the clock of the records.
class SignalTrace {
public:
    static constexpr Seconds keepSpan{120};
    static constexpr Seconds snapshotSpan{30};

    // A band of time in which the engine was paused; start <= end.
    struct Interval {
        Uptime start;
        Uptime end;
        bool operator==(const Interval&) const = default;
    };

    // Appends and drops the records more than keepSpan older than it. A record without a
    // finite time belongs in no window and would stop the dropping, so it is not kept.
    void append(const DebugLogRecord& record);

    const std::vector<DebugLogRecord>& records() const { return records_; }

    // The records with now - last <= time <= now, lock markers left out.
    std::vector<DebugLogRecord> records(Seconds last, Uptime now) const;
    // The paused bands of the window, cut at its start.
    std::vector<Interval> intervals(Seconds last, Uptime now) const;
    // The debug-log text of the window, its times counted from its first record.
    std::string window(Seconds last, Uptime now) const;
    // The debug-log text to file with a lock decided at `now`: the last snapshotSpan and a
    // lock marker made from `status`, times counted from the first record. Only the header
    // when no record lies in that span.
    std::string lockSnapshot(const Status& status, Uptime now) const;

    bool operator==(const SignalTrace&) const = default;

private:
    std::vector<DebugLogRecord> records_;
};

}  // namespace VelmorandCore
