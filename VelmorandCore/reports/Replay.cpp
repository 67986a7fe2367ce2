#include "VelmorandCore/reports/Replay.hpp"

#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "VelmorandCore/engine/ProximityMonitor.hpp"
#include "VelmorandCore/link/HeadsUp.hpp"

namespace VelmorandCore {

std::optional<Phase> ReplayResult::phase(Uptime time) const {
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (record->kind != DebugLogRecord::Kind::lock && record->time <= time) return record->phase;
    }
    return std::nullopt;
}

std::string ReplayResult::debugLogText() const { return DebugLogRecord::csvText(records); }

namespace Replay {
namespace {

// One replay: the engine and heads-up state as the app would have run them, fed record by record.
class Run {
public:
    Run(const Options& options, bool untilFirstLock)
        : options_(options),
          untilFirstLock_(untilFirstLock),
          machine_(options.settings, options.fastDrop, options.idleLock,
                   SignalFilter::Configuration(ProximityMonitor::medianWindow, ProximityMonitor::smoothingFactor)) {
        machine_.adaptiveLevel = options.adaptiveLevel;
        machine_.warningMinimum = options.warningMinimum;
    }

    void feed(std::span<const DebugLogRecord> records) {
        if (!untilFirstLock_) result_.records.reserve(records.size() + records.size() / 8);
        for (const auto& record : records) {
            feed(record);
            if (stopped_) break;
        }
        result_.finalStatus = machine_.status();
    }

    ReplayResult& result() { return result_; }

private:
    void feed(const DebugLogRecord& record) {
        // Lock markers and readings without a value stand for no event: they leave no trace,
        // not even as the last time.
        const auto event = record.event();
        if (!event) return;
        // Taken before the gap is filled, so the ticks of the gap carry it too.
        if (record.idle) latestIdle_ = record.idle;
        fillGap(record.time);
        if (stopped_) return;
        const bool locked = handle(*event, record.time);
        if (!untilFirstLock_) {
            result_.records.push_back(DebugLogRecord::fromEvent(*event, machine_.status(), record.time));
            if (locked) result_.records.push_back(DebugLogRecord::lockMarker(machine_.status(), record.time));
        }
        lastTime_ = record.time;
    }

    // Ticks at last + k x interval, multiplied rather than summed so that no rounding error
    // builds up, strictly before the record's time.
    void fillGap(Uptime until) {
        if (!lastTime_ || !options_.tickInterval || !(*options_.tickInterval > Seconds(0))) return;
        const Seconds interval = *options_.tickInterval;
        for (std::int64_t k = 1; k <= maxTicksPerGap && syntheticTicks_ < maxSyntheticTicks; ++k) {
            const Uptime t = *lastTime_ + interval * static_cast<double>(k);
            if (!(t < until)) return;
            ++syntheticTicks_;
            const bool locked = handle(Event::tick(), t);
            if (locked && !untilFirstLock_) result_.records.push_back(DebugLogRecord::lockMarker(machine_.status(), t));
            if (stopped_) return;
        }
    }

    // The engine's step, then the heads-up step and the bookkeeping; true on a lock decision.
    bool handle(const Event& event, Uptime time) {
        const Decision decision = machine_.handle(event, time, idleAt(time));
        // A lock's lead is measured from the warning the engine held when it decided.
        const std::optional<Uptime> warningHeld = machine_.warningSentAt;
        const Status& status = machine_.status();

        // Forced while the engine holds a lock for a warning: that warning is what the idle
        // rule waits for, so the step matters even without a warn level.
        const HeadsUp::Action action = headsUp_.step(status, options_.warningLevel, status.holdingForWarning, time);
        switch (action.kind()) {
            case HeadsUp::Action::Kind::warn:
                result_.warnings.push_back(time);
                if (!options_.warningsSent) headsUp_.forgetWarning();
                break;
            case HeadsUp::Action::Kind::cancel: result_.cancelledWarnings.push_back(time); break;
            case HeadsUp::Action::Kind::none: break;
        }
        machine_.warningSentAt = headsUp_.stretchWarnedAt();

        if (decision != Decision::lock) return false;
        result_.locks.push_back(
            {time, status.lastLockReason, warningHeld ? std::optional(time - *warningHeld) : std::nullopt});
        if (untilFirstLock_) stopped_ = true;
        return true;
    }

    std::optional<Seconds> idleAt(Uptime time) const {
        if (options_.idleAt) {
            if (auto idle = options_.idleAt(time)) return idle;
        }
        return latestIdle_;
    }

    const Options& options_;
    const bool untilFirstLock_;
    LockStateMachine machine_;
    HeadsUp headsUp_{1};
    ReplayResult result_;
    std::optional<Seconds> latestIdle_;
    std::optional<Uptime> lastTime_;
    std::int64_t syntheticTicks_ = 0;
    bool stopped_ = false;
};

}  // namespace

ReplayResult run(std::span<const DebugLogRecord> records, const Options& options) {
    Run replay(options, false);
    replay.feed(records);
    return std::move(replay.result());
}

std::optional<ReplayResult::Lock> firstLock(std::span<const DebugLogRecord> records, const Options& options) {
    Run replay(options, true);
    replay.feed(records);
    const auto& locks = replay.result().locks;
    if (locks.empty()) return std::nullopt;
    return locks.front();
}

std::variant<ReplayResult, DebugLogRecord::ParseError> runDebugLog(std::string_view text, const Settings& settings,
                                                                   const FastDropRule& fastDrop,
                                                                   std::optional<Seconds> tickInterval) {
    auto parsed = DebugLogRecord::parse(text);
    if (auto* error = std::get_if<DebugLogRecord::ParseError>(&parsed)) return std::move(*error);
    const Options options{
        .settings = settings,
        .fastDrop = fastDrop,
        .idleLock = IdleLockRule::standard(),
        .adaptiveLevel = std::nullopt,
        .warningMinimum = Seconds(0),
        .warningsSent = true,
        .tickInterval = tickInterval,
        .warningLevel = std::nullopt,
        .idleAt = nullptr,
    };
    return run(std::get<std::vector<DebugLogRecord>>(parsed), options);
}

}  // namespace Replay
}  // namespace VelmorandCore
