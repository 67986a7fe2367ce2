#include "VelmorandCore/engine/LockStateMachine.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace VelmorandCore {

LockStateMachine::LockStateMachine(Settings settings, FastDropRule fastDrop, IdleLockRule idleLock,
                                   SignalFilter::Configuration filterConfiguration)
    : settings(settings),
      fastDrop(fastDrop),
      idleLock(idleLock),
      filter_(filterConfiguration),
      now_(uptimeAt(-std::numeric_limits<double>::infinity())) {}

Decision LockStateMachine::handle(const Event& event, Uptime time, std::optional<Seconds> inputIdle) {
    setTime(time);
    setInputIdle(inputIdle);
    apply(event);
    const Decision decision = decide();
    refreshStatus();
    return decision;
}

void LockStateMachine::setTime(Uptime time) {
    // An infinite time would pin the clock for good; it is ignored like NaN.
    if (std::isfinite(uptimeSeconds(time)) && time > now_) now_ = time;
}

void LockStateMachine::startTimer(std::optional<Uptime>& timer) const {
    if (!timer) timer = now_;
}

void LockStateMachine::stopLockTimers() {
    farSince_.reset();
    fastSince_.reset();
    idleSince_.reset();
    adaptiveSince_.reset();
}

void LockStateMachine::stopRuleTimers() {
    nearSince_.reset();
    stopLockTimers();
}

void LockStateMachine::dropWarningHold() {
    dueSince_.reset();
    holding_ = false;
}

void LockStateMachine::standDown() {
    armed_ = false;
    armedWithoutSignal_ = false;
    graceUntil_.reset();
    stopRuleTimers();
    dropWarningHold();
    farCarry_.reset();
}

LockStateMachine::RuleTimers LockStateMachine::ruleTimers() const {
    return {{
        {&farSince_, LockReason::signalFar},
        {&fastSince_, LockReason::fastDrop},
        {&idleSince_, LockReason::idleAway},
        {&adaptiveSince_, LockReason::adaptiveLevel},
    }};
}

void LockStateMachine::resetSignal() {
    filter_.reset();
    baseline_.reset();
}

void LockStateMachine::apply(const Event& event) {
    using Kind = Event::Kind;
    switch (event.kind) {
        case Kind::rssi:
            if (asleep_ || !SignalFilter::isUsable(event.value)) return;
            if (armedWithoutSignal_) {
                armed_ = false;
                armedWithoutSignal_ = false;
            }
            if (!connected_) {
                connected_ = true;
                lostSince_.reset();
                resetSignal();
            }
            if (const auto smoothed = filter_.add(event.value)) baseline_.add(*smoothed, now_);
            status_.rawRSSI = event.value;
            return;
        case Kind::tick: return;
        case Kind::connectionLost:
            if (asleep_ || !connected_) return;
            connected_ = false;
            if (!lostSince_) lostSince_ = now_;
            farCarry_ = farSince_ ? std::optional<Seconds>(now_ - *farSince_) : std::nullopt;
            return;
        case Kind::connectionRestored:
            if (asleep_ || connected_) return;
            connected_ = true;
            lostSince_.reset();
            resetSignal();
            return;
        case Kind::screenLocked:
            screenLocked_ = true;
            standDown();
            return;
        case Kind::screenUnlocked:
            screenLocked_ = false;
            standDown();
            graceUntil_ = now_ + Seconds(settings.unlockGrace);
            return;
        case Kind::sleep:
            asleep_ = true;
            standDown();
            resetSignal();
            status_.rawRSSI.reset();
            return;
        case Kind::wake:
            if (!asleep_) return;
            asleep_ = false;
            farCarry_.reset();
            connected_ = false;
            lostSince_.reset();
            resetSignal();
            status_.rawRSSI.reset();
            return;
        case Kind::pause:
            paused_ = true;
            standDown();
            return;
        case Kind::resume: paused_ = false; return;
        case Kind::stillHere:
            if (!armed_) return;
            stopLockTimers();
            farCarry_.reset();
            return;
        case Kind::lock: return;  // a mark in the debug log, never sent to the engine
    }
}

void LockStateMachine::armWithoutSignal() {
    if (paused_ || asleep_ || screenLocked_ || graceUntil_ || armed_) return;
    if (!connected_) {
        connected_ = true;
        lostSince_.reset();
        resetSignal();
    }
    armed_ = true;
    armedWithoutSignal_ = true;
}

void LockStateMachine::updateRuleTimers() {
    const auto smoothed = filter_.smoothed();
    if (paused_ || asleep_ || !connected_ || !smoothed) {
        atTheMac_ = false;
        stopRuleTimers();
        return;
    }
    const double s = *smoothed;

    if (s > settings.nearThreshold) {
        startTimer(nearSince_);
    } else {
        nearSince_.reset();
    }

    atTheMac_ = false;
    if (idleLock.isEnabled && inputIdle_ && *inputIdle_ < Seconds(idleLock.idleAfter) &&
        s >= settings.farThreshold - atTheMacMargin) {
        atTheMac_ = true;
        stopLockTimers();
        farCarry_.reset();
        return;
    }

    if (s < settings.farThreshold) {
        // Far time that ran before a lost link counts on; the time without a link does not.
        if (!farSince_) farSince_ = now_ - farCarry_.value_or(Seconds(0));
    } else {
        farSince_.reset();
    }
    farCarry_.reset();

    std::optional<double> base;
    bool baseComputed = false;
    const auto baselineNow = [&]() {
        if (!baseComputed) {
            base = baseline_.baseline(now_);
            baseComputed = true;
        }
        return base;
    };

    const double fastLevel = fastDrop.effective(settings).floor;
    if (fastDrop.isEnabled && s <= fastLevel && baselineNow() && *baselineNow() - s >= fastDrop.drop) {
        startTimer(fastSince_);
    } else {
        fastSince_.reset();
    }

    if (idleLock.isEnabled && inputIdle_ && *inputIdle_ >= Seconds(idleLock.idleAfter) && baselineNow() &&
        *baselineNow() - s >= idleLock.drop) {
        startTimer(idleSince_);
    } else {
        idleSince_.reset();
    }

    if (adaptiveLevel && *adaptiveLevel > settings.farThreshold && s < *adaptiveLevel) {
        startTimer(adaptiveSince_);
    } else {
        adaptiveSince_.reset();
    }
}

std::optional<LockReason> LockStateMachine::dueReason() const {
    if (!connected_) {
        if (lostSince_ && now_ - *lostSince_ >= Seconds(settings.reconnectWait)) return LockReason::connectionLost;
        return std::nullopt;
    }
    const Seconds delay(settings.farDelay);
    for (const auto& [timer, reason] : ruleTimers()) {
        if (!*timer || !(now_ - **timer >= delay)) continue;
        // The idle rule also waits until a warning has been out for the warning minimum.
        if (reason == LockReason::idleAway && !(warningSentAt && now_ - *warningSentAt >= warningMinimum)) continue;
        return reason;
    }
    return std::nullopt;
}

bool LockStateMachine::holdForWarning(LockReason reason) {
    if (!(warningMinimum > Seconds(0)) || reason == LockReason::connectionLost) {
        holding_ = false;
        return false;
    }
    if (!dueSince_) dueSince_ = now_;
    if (now_ - *dueSince_ >= warningMinimum + warningHoldBound) {
        holding_ = false;
        return false;
    }
    if (warningSentAt && now_ - *warningSentAt >= warningMinimum) {
        holding_ = false;
        return false;
    }
    holding_ = true;
    return true;
}

Decision LockStateMachine::decide() {
    updateRuleTimers();
    if (graceUntil_ && now_ >= *graceUntil_) graceUntil_.reset();
    if (paused_ || asleep_ || graceUntil_ || screenLocked_) {
        armed_ = false;
        return Decision::none;
    }
    if (armed_) {
        const auto reason = dueReason();
        if (!reason) {
            dropWarningHold();
            return Decision::none;
        }
        if (holdForWarning(*reason)) return Decision::none;
        standDown();
        status_.lastLockReason = reason;
        return Decision::lock;
    }
    if (connected_ && nearSince_ && now_ - *nearSince_ >= Seconds(settings.armDelay)) armed_ = true;
    return Decision::none;
}

void LockStateMachine::refreshStatus() {
    const auto smoothed = filter_.smoothed();
    status_.isConnected = connected_;
    status_.isScreenLocked = screenLocked_;
    status_.isAsleep = asleep_;
    status_.smoothedRSSI = smoothed;
    status_.inputIdle = inputIdle_;
    status_.atTheMac = atTheMac_;
    status_.graceEndsAt = graceUntil_;

    // Also while the idle rule has run its delay but waits for a warning to have been out long enough.
    status_.holdingForWarning = holding_ || (idleSince_ && now_ - *idleSince_ >= Seconds(settings.farDelay) &&
                                             (!warningSentAt || now_ - *warningSentAt < warningMinimum));

    if (paused_) {
        status_.phase = Phase::paused;
    } else if (armed_) {
        status_.phase = Phase::armed;
    } else if (graceUntil_ && !asleep_) {
        status_.phase = Phase::grace;
    } else {
        status_.phase = Phase::disarmed;
    }

    if (!smoothed || !connected_) {
        status_.proximity = Proximity::unknown;
    } else if (*smoothed > settings.nearThreshold) {
        status_.proximity = Proximity::near;
    } else if (*smoothed < settings.farThreshold) {
        status_.proximity = Proximity::far;
    }

    status_.lockDeadline.reset();
    status_.pendingLockReason.reset();
    if (!armed_) return;
    if (!connected_) {
        if (lostSince_) status_.lockDeadline = *lostSince_ + Seconds(settings.reconnectWait);
        return;
    }
    for (const auto& [timer, reason] : ruleTimers()) {
        if (!*timer) continue;
        const Uptime due = **timer + Seconds(settings.farDelay);
        // A later rule takes over only with a strictly earlier deadline.
        if (!status_.lockDeadline || due < *status_.lockDeadline) {
            status_.lockDeadline = due;
            status_.pendingLockReason = reason;
        }
    }
}

}  // namespace VelmorandCore
