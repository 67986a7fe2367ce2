#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "VelmorandCore/engine/SecondsClock.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace VelmorandCore {

// The engine as the app drives it: stamps each event with the time of its clock (the
// system uptime) and the user's input idle time, runs the lock state machine, publishes the
// status only when it changed, and hands out a record of every event and the lock call.
// One per process, driven from the main thread.
class ProximityMonitor {
public:
    static constexpr std::int64_t medianWindow = 5;
    static constexpr double smoothingFactor = 0.3;

    // The clock must be callable; it is read once per event handled without a time.
    ProximityMonitor(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock, SecondsClock clock);
    ProximityMonitor(const ProximityMonitor&) = delete;
    ProximityMonitor& operator=(const ProximityMonitor&) = delete;

    const Observable<Status>& status() const { return status_; }

    // Each write is copied into the engine for its next event; observers hear of it only
    // when the value changed.
    const Observable<Settings>& settings() const { return settings_; }
    const Observable<FastDropRule>& fastDrop() const { return fastDrop_; }
    const Observable<IdleLockRule>& idleLock() const { return idleLock_; }
    const Observable<std::optional<double>>& adaptiveLevel() const { return adaptiveLevel_; }
    const Observable<double>& warningMinimum() const { return warningMinimum_; }
    const Observable<std::optional<double>>& warningSentAt() const { return warningSentAt_; }  // monitor time
    void setSettings(const Settings& value);
    void setFastDrop(const FastDropRule& value);
    void setIdleLock(const IdleLockRule& value);
    void setAdaptiveLevel(std::optional<double> value);
    void setWarningMinimum(double value);
    void setWarningSentAt(std::optional<double> value);

    // Asked once per event: seconds since the user's last input, or none.
    std::function<std::optional<double>()> inputIdle;
    // After a lock decision; the reason is the published status's lastLockReason.
    std::function<void()> onLock;
    // With the record of every event, and with a lock marker after a lock.
    std::function<void(const DebugLogRecord&)> onRecord;

    Decision handle(const Event& event);
    // Records carry `time` as given, even when it lies before the engine's time, which
    // never runs backwards.
    Decision handle(const Event& event, double time);

private:
    LockStateMachine machine_;
    SecondsClock clock_;
    Observable<Status> status_;
    Observable<Settings> settings_;
    Observable<FastDropRule> fastDrop_;
    Observable<IdleLockRule> idleLock_;
    Observable<std::optional<double>> adaptiveLevel_;
    Observable<double> warningMinimum_;
    Observable<std::optional<double>> warningSentAt_;
};

}  // namespace VelmorandCore
