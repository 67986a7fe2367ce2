#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/link/NotificationTrail.hpp"
#include "VelmorandCore/reports/ReportRedactor.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// What the computer's half of a problem report is made from.
struct MacReportInput {
    // The levels in force at one moment.
    struct LevelSample {
        Uptime uptime;
        double lock = 0;  // dBm, like the rest
        double watch = 0;
        double warn = 0;
        std::optional<double> adaptive;

        bool operator==(const LevelSample&) const = default;
    };

    std::vector<ReportBlock> blocks;  // passed through
    std::string diagnosticsLog;       // empty when it could not be read
    std::vector<LockContext> locks;
    std::vector<DebugLogRecord> signal;  // live records, engine (uptime) times
    std::vector<LevelSample> levels;
    // One moment on both clocks, to place uptimes on the wall clock.
    Uptime uptimeNow;
    Date wallNow;
    std::vector<ReportEvent> extraEvents;  // passed through
};

// What the phone's half is made from; the phone app shares this library.
struct PhoneReportInput {
    std::vector<ReportBlock> blocks;  // passed through
    std::vector<NotificationTrail::Entry> trail;
    std::vector<ReportEvent> launches;  // texts begin with "app: "
};

// Each device's half of a problem report, gathered, sorted oldest first and redacted. Pure
// functions: nothing here fails.
namespace ReportSections {

ReportSection mac(const MacReportInput& input, const ReportRedactor& redactor);
ReportSection phone(const PhoneReportInput& input, const ReportRedactor& redactor);

// The "log: " events of the last 4,000 non-empty lines of the diagnostics log. A line that
// does not open with a date continues the event above it; before any date it is dropped.
std::vector<ReportEvent> logEvents(std::string_view diagnosticsLog);
// The lock's trace records as events, the last one at the lock's time; none when the trace
// does not parse.
std::vector<ReportEvent> traceLines(const LockContext& lock);
// One line on a recorded lock: reason, signal, answer, heads-up, lock card and settings.
std::string lockLines(const LockContext& lock);
// A whole number without a fraction ("-67", never "-0"), any other with one decimal
// ("-66.4"); always a point, whatever the locale.
std::string levelText(double value);

}  // namespace ReportSections

}  // namespace VelmorandCore
