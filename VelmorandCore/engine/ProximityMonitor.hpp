#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/LockStateMachine.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The engine as the app drives it: stamps each event with the time of its clock (the
// system uptime) and the user's input idle time, runs the lock state machine, publishes the
// status only when it changed, and hands out a record of every event and the lock call.
// One per process, driven from the main thread.
class ProximityMonitor {
public:
    static constexpr std::int64_t medianWindow = 5;
    static constexpr double smoothingFactor = 0.3;

    // Reads the system uptime; the app hands in its clock, tests a fake they move by hand.
    using Clock = std::function<Uptime()>;

    // The clock must be callable; it is read once per event handled without a time.
    ProximityMonitor(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock, Clock clock);
    ProximityMonitor(const ProximityMonitor&) = delete;
    ProximityMonitor& operator=(const ProximityMonitor&) = delete;

    const Observable<Status>& status() const { return status_; }

    // Each write is copied into the engine for its next event; observers hear of it only
    // when the value changed.
    const Observable<Settings>& settings() const { return settings_; }
    const Observable<FastDropRule>& fastDrop() const { return fastDrop_; }
    const Observable<IdleLockRule>& idleLock() const { return idleLock_; }
    const Observable<std::optional<double>>& adaptiveLevel() const { return adaptiveLevel_; }
    const Observable<Seconds>& warningMinimum() const { return warningMinimum_; }
    const Observable<std::optional<Uptime>>& warningSentAt() const { return warningSentAt_; }
    void setSettings(const Settings& value);
    void setFastDrop(const FastDropRule& value);
    void setIdleLock(const IdleLockRule& value);
    void setAdaptiveLevel(std::optional<double> value);
    void setWarningMinimum(Seconds value);
    void setWarningSentAt(std::optional<Uptime> value);

    // Asked once per event: the time since the user's last input, or none.
    Callback<std::optional<Seconds>()> inputIdle;
    // After a lock decision, with its reason (also the published status's lastLockReason).
    Callback<void(LockReason)> onLock;
    // With the record of every event, and with a lock marker after a lock.
    Callback<void(const DebugLogRecord&)> onRecord;

    Decision handle(const Event& event);
    // Records carry `time` as given, even when it lies before the engine's time, which
    // never runs backwards.
    Decision handle(const Event& event, Uptime time);
    // The link is up but its signal cannot be measured; takes effect with the next event.
    void armWithoutSignal() { machine_.armWithoutSignal(); }

private:
    LockStateMachine machine_;
    Clock clock_;
    Observable<Status> status_;
    Observable<Settings> settings_;
    Observable<FastDropRule> fastDrop_;
    Observable<IdleLockRule> idleLock_;
    Observable<std::optional<double>> adaptiveLevel_;
    Observable<Seconds> warningMinimum_;
    Observable<std::optional<Uptime>> warningSentAt_;
};

}  // namespace VelmorandCore
