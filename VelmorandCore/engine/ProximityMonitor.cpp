#include "VelmorandCore/engine/ProximityMonitor.hpp"

#include <stdexcept>
#include <utility>

namespace VelmorandCore {

ProximityMonitor::ProximityMonitor(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock, Clock clock)
    : machine_(settings, fastDrop, idleLock, SignalFilter::Configuration(medianWindow, smoothingFactor)),
      clock_(std::move(clock)),
      status_(machine_.status()),
      settings_(settings),
      fastDrop_(fastDrop),
      idleLock_(idleLock),
      adaptiveLevel_(machine_.adaptiveLevel),
      warningMinimum_(machine_.warningMinimum),
      warningSentAt_(machine_.warningSentAt) {
    if (!clock_) throw std::invalid_argument("ProximityMonitor needs a clock");
}

void ProximityMonitor::setSettings(const Settings& value) {
    machine_.settings = value;
    settings_.set(value);
}

void ProximityMonitor::setFastDrop(const FastDropRule& value) {
    machine_.fastDrop = value;
    fastDrop_.set(value);
}

void ProximityMonitor::setIdleLock(const IdleLockRule& value) {
    machine_.idleLock = value;
    idleLock_.set(value);
}

void ProximityMonitor::setAdaptiveLevel(std::optional<double> value) {
    machine_.adaptiveLevel = value;
    adaptiveLevel_.set(value);
}

void ProximityMonitor::setWarningMinimum(Seconds value) {
    machine_.warningMinimum = value;
    warningMinimum_.set(value);
}

void ProximityMonitor::setWarningSentAt(std::optional<Uptime> value) {
    machine_.warningSentAt = value;
    warningSentAt_.set(value);
}

Decision ProximityMonitor::handle(const Event& event) { return handle(event, clock_()); }

Decision ProximityMonitor::handle(const Event& event, Uptime time) {
    const std::optional<Seconds> idle = inputIdle ? inputIdle() : std::nullopt;
    const Decision decision = machine_.handle(event, time, idle);
    // A copy: an observer or callback may feed the monitor again before the records are made.
    const Status after = machine_.status();
    status_.set(after);
    if (onRecord) onRecord(DebugLogRecord::fromEvent(event, after, time));
    if (decision == Decision::lock) {
        if (onRecord) onRecord(DebugLogRecord::lockMarker(after, time));
        // The machine names the reason of every lock it decides.
        if (onLock && after.lastLockReason) onLock(*after.lastLockReason);
    }
    return decision;
}

}  // namespace VelmorandCore
