#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// What a fresh engine and heads-up state would have done with a recorded trace.
struct ReplayResult {
    struct Lock {
        Uptime time;  // on the records' clock
        std::optional<LockReason> reason;
        // The lock time minus the warning time the engine held when it decided.
        std::optional<Seconds> headsUpLead;

        bool operator==(const Lock&) const = default;
    };

    std::vector<DebugLogRecord> records;  // what the replayed engine writes, lock markers included
    std::vector<Lock> locks;
    std::vector<Uptime> warnings;
    std::vector<Uptime> cancelledWarnings;
    Status finalStatus;

    // The phase of the last event record at or before `time`; none before the first.
    std::optional<Phase> phase(Uptime time) const;
    // `records` as debug-log text: the header and one line per record.
    std::string debugLogText() const;

    bool operator==(const ReplayResult&) const = default;
};

// Runs recorded traces through a fresh lock state machine. Pure: the same records and
// options (and the same answers of `idleAt`) give an equal result.
namespace Replay {

// Gap filling is bounded, so a trace with a huge gap or a tiny interval still ends soon;
// ticks beyond a bound are skipped, as if the recording had a break there. No delay of the
// engine or the heads-up step comes near an hour, so real traces replay in full.
inline constexpr std::int64_t maxTicksPerGap = 3'600;
inline constexpr std::int64_t maxSyntheticTicks = 1'000'000;

struct Options {
    Settings settings = Settings::standard();
    FastDropRule fastDrop = FastDropRule::standard();
    IdleLockRule idleLock = IdleLockRule::standard();
    std::optional<double> adaptiveLevel;  // dBm; none for no adaptive rule
    Seconds warningMinimum{0};            // 0: the engine never holds a lock for a warning
    // Whether a warning the heads-up step issues counts as sent: when not, it neither reaches
    // the engine nor spaces the next one.
    bool warningsSent = true;
    // When above 0, gaps between records are filled with ticks at this spacing.
    std::optional<Seconds> tickInterval;
    std::optional<double> warningLevel;  // dBm; none switches the below-level warning off
    // The user's input idle time at a time; when missing or silent, the latest record idle.
    std::function<std::optional<Seconds>(Uptime)> idleAt;
};

ReplayResult run(std::span<const DebugLogRecord> records, const Options& options);

// The first lock of the replay, which stops there; none when it never locks.
std::optional<ReplayResult::Lock> firstLock(std::span<const DebugLogRecord> records, const Options& options);

// Parses the text and replays its records with the standard idle rule, no adaptive level,
// no warning minimum and no warn level; a bad line comes back unchanged, nothing replayed.
std::variant<ReplayResult, DebugLogRecord::ParseError> runDebugLog(std::string_view text, const Settings& settings,
                                                                   const FastDropRule& fastDrop,
                                                                   std::optional<Seconds> tickInterval);

}  // namespace Replay

}  // namespace VelmorandCore
