#include "Velmorand/link/ScreenLockActions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Velmorand {

using VelmorandCore::ScreenLockSetting;

namespace {

std::optional<std::int64_t> valueOf(const Result<std::int64_t>& answer) {
    if (!answer) return std::nullopt;
    return answer.value();
}

}  // namespace

std::string_view outcomeName(LockMethod method) {
    switch (method) {
        case LockMethod::automatic: return "automatic";
        case LockMethod::displaySleep: return "display sleep";
        case LockMethod::sessionLock: return "the session lock";
    }
    return "automatic";
}

void ScreenLockActions::readPasswordSetting(std::function<void(ScreenLockSetting)> done) {
    session_.readPasswordStatus([this, done = std::move(done)](Result<std::string> status) mutable {
        const auto setting = status ? ScreenLockSetting::fromStatusText(status.value()) : ScreenLockSetting::unknown();
        if (setting.kind() != ScreenLockSetting::Kind::unknown) return done(setting);
        session_.readPasswordValue(
            PasswordValue::askForPassword, [this, done = std::move(done)](Result<std::int64_t> ask) mutable {
                session_.readPasswordValue(PasswordValue::askForPasswordDelay,
                                           [ask = valueOf(ask), done = std::move(done)](Result<std::int64_t> delay) {
                                               done(ScreenLockSetting::fromDefaults(ask, valueOf(delay)));
                                           });
            });
    });
}

void ScreenLockActions::lockScreen(LockMethod method, ScreenLockSetting setting,
                                   std::function<void(LockOutcome)> done) {
    if (isScreenLocked()) {
        loop_.post([done = std::move(done)] {
            done({LockOutcome::Result::alreadyLocked(), "The screen was already locked."});
        });
        return;
    }
    if (method != LockMethod::automatic) return performLock(method, std::move(done));
    if (!setting.isImmediate()) return performLock(LockMethod::sessionLock, std::move(done));
    // The desktop asks for the password as soon as the display sleeps, so sleeping it locks.
    performLock(LockMethod::displaySleep, [this, done = std::move(done)](LockOutcome slept) mutable {
        if (slept.result.kind() == LockOutcome::Result::Kind::locked) return done(std::move(slept));
        performLock(LockMethod::sessionLock, [done = std::move(done)](LockOutcome locked) {
            done({locked.result, "Display sleep did not lock; " + locked.detail});
        });
    });
}

void ScreenLockActions::performLock(LockMethod method, std::function<void(LockOutcome)> done) {
    if (method == LockMethod::displaySleep) {
        session_.sleepDisplay([this, done = std::move(done)](Failure failure) mutable {
            if (failure) return done({LockOutcome::Result::notLocked(), "Display sleep failed: " + failure->text});
            poll(LockMethod::displaySleep, mostChecks, std::move(done));
        });
        return;
    }
    session_.lockSessionNow([this, done = std::move(done)](Failure failure) mutable {
        if (failure) {
            return done(
                {LockOutcome::Result::notLocked(), "The session lock is not available: " + failure->text + "."});
        }
        poll(LockMethod::sessionLock, mostChecks, std::move(done));
    });
}

void ScreenLockActions::poll(LockMethod method, int checksLeft, std::function<void(LockOutcome)> done) {
    loop_.after(TimerClock::continuous, pollInterval, [this, method, checksLeft, done = std::move(done)]() mutable {
        if (isScreenLocked()) {
            return done({LockOutcome::Result::locked(method), "Locked with " + std::string(outcomeName(method)) + "."});
        }
        if (checksLeft > 1) return poll(method, checksLeft - 1, std::move(done));
        done({LockOutcome::Result::notLocked(),
              "Used " + std::string(outcomeName(method)) + ", but the screen did not report locked."});
    });
}

}  // namespace Velmorand
