#pragma once

#include <optional>

#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/SignalFilter.hpp"
#include "VelmorandCore/engine/Status.hpp"

namespace VelmorandCore {

// The decision core: takes one event at a time with the engine time and the user's input
// idle time, and decides whether to arm, disarm or lock. Reads no clock of its own.
class LockStateMachine {
public:
    // A due lock waits for a warning at most this long beyond the warning minimum.
    static constexpr double warningHoldBound = 4;
    // The user counts as at the computer only while the signal is at most this far below the lock level.
    static constexpr double atTheMacMargin = 15;

    LockStateMachine(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock,
                     SignalFilter::Configuration filterConfiguration);

    // Configuration in force; a change takes effect at the next event.
    Settings settings;
    FastDropRule fastDrop;
    IdleLockRule idleLock;
    std::optional<double> adaptiveLevel;
    double warningMinimum = 0;  // 0 or less switches the warning hold off
    std::optional<double> warningSentAt;

    // The main entry: time, idle input, apply, decide, refresh.
    Decision handle(const Event& event, double time, std::optional<double> inputIdle);

    // The separate steps, for replay of recorded traces.
    void setTime(double time);  // never moves backwards; a non-finite time is ignored
    void setInputIdle(std::optional<double> inputIdle) { inputIdle_ = inputIdle; }
    void apply(const Event& event);
    Decision decide();
    void refreshStatus();
    void updateRuleTimers();

    const Status& status() const { return status_; }
    double now() const { return now_; }

    // Internal state, readable for tests and diagnostics.
    const SignalFilter& filter() const { return filter_; }
    const FastDropBaseline& baseline() const { return baseline_; }
    bool isArmed() const { return armed_; }
    bool isHolding() const { return holding_; }
    std::optional<double> nearSince() const { return nearSince_; }
    std::optional<double> farSince() const { return farSince_; }
    std::optional<double> fastSince() const { return fastSince_; }
    std::optional<double> idleSince() const { return idleSince_; }
    std::optional<double> adaptiveSince() const { return adaptiveSince_; }
    std::optional<double> dueSince() const { return dueSince_; }
    std::optional<double> lostSince() const { return lostSince_; }
    std::optional<double> farCarry() const { return farCarry_; }

    bool operator==(const LockStateMachine&) const = default;

private:
    std::optional<LockReason> dueReason() const;
    bool holdForWarning(LockReason reason);
    void resetSignal();
    void startTimer(std::optional<double>& timer) const;
    void stopLockTimers();
    void stopRuleTimers();
    void dropWarningHold();

    Status status_;
    SignalFilter filter_;
    FastDropBaseline baseline_;
    bool armed_ = false;
    bool paused_ = false;
    bool asleep_ = false;
    bool screenLocked_ = false;
    bool connected_ = false;
    std::optional<double> graceUntil_;
    std::optional<double> nearSince_;
    std::optional<double> farSince_;
    std::optional<double> fastSince_;
    std::optional<double> idleSince_;
    std::optional<double> adaptiveSince_;
    std::optional<double> dueSince_;
    bool holding_ = false;
    std::optional<double> inputIdle_;
    bool atTheMac_ = false;
    std::optional<double> lostSince_;
    std::optional<double> farCarry_;
    double now_;
};

}  // namespace VelmorandCore
