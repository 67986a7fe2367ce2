#pragma once

#include <array>
#include <optional>
#include <utility>

#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/SignalFilter.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The decision core: takes one event at a time with the engine time and the user's input
// idle time, and decides whether to arm, disarm or lock. Reads no clock of its own.
class LockStateMachine {
public:
    // A due lock waits for a warning at most this long beyond the warning minimum.
    static constexpr Seconds warningHoldBound{4};
    // The user counts as at the computer only while the signal is at most this far below the lock level.
    static constexpr double atTheMacMargin = 15;

    LockStateMachine(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock,
                     SignalFilter::Configuration filterConfiguration);

    // Configuration in force; a change takes effect at the next event.
    Settings settings;
    FastDropRule fastDrop;
    IdleLockRule idleLock;
    std::optional<double> adaptiveLevel;
    Seconds warningMinimum{0};  // 0 or less switches the warning hold off
    std::optional<Uptime> warningSentAt;

    // The main entry: time, idle input, apply, decide, refresh.
    Decision handle(const Event& event, Uptime time, std::optional<Seconds> inputIdle);

    // The separate steps, for replay of recorded traces.
    void setTime(Uptime time);  // never moves backwards; a non-finite time is ignored
    void setInputIdle(std::optional<Seconds> inputIdle) { inputIdle_ = inputIdle; }
    void apply(const Event& event);
    Decision decide();
    void refreshStatus();
    void updateRuleTimers();
    // The link is up but its signal cannot be measured: arms on the link alone, so losing it
    // still locks after the reconnect wait. A usable reading takes this arming back, so with
    // readings the engine decides exactly as it would without this call.
    void armWithoutSignal();

    const Status& status() const { return status_; }
    Uptime now() const { return now_; }

    bool operator==(const LockStateMachine&) const = default;

private:
    // The signal rules' timers, in the order in which the rules win when several are due.
    using RuleTimers = std::array<std::pair<const std::optional<Uptime>*, LockReason>, 4>;
    RuleTimers ruleTimers() const;

    std::optional<LockReason> dueReason() const;
    bool holdForWarning(LockReason reason);
    void resetSignal();
    void startTimer(std::optional<Uptime>& timer) const;
    void stopLockTimers();
    void stopRuleTimers();
    void dropWarningHold();
    // Disarms and drops every timer, the warning hold and the far time carried over a lost link.
    void standDown();

    Status status_;
    SignalFilter filter_;
    FastDropBaseline baseline_;
    bool armed_ = false;
    bool armedWithoutSignal_ = false;
    bool paused_ = false;
    bool asleep_ = false;
    bool screenLocked_ = false;
    bool connected_ = false;
    std::optional<Uptime> graceUntil_;
    std::optional<Uptime> nearSince_;
    std::optional<Uptime> farSince_;
    std::optional<Uptime> fastSince_;
    std::optional<Uptime> idleSince_;
    std::optional<Uptime> adaptiveSince_;
    std::optional<Uptime> dueSince_;
    bool holding_ = false;
    std::optional<Seconds> inputIdle_;
    bool atTheMac_ = false;
    std::optional<Uptime> lostSince_;
    std::optional<Seconds> farCarry_;
    Uptime now_;
};

}  // namespace VelmorandCore
