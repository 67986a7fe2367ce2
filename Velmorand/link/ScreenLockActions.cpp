#include "Velmorand/link/ScreenLockActions.hpp"

#include <charconv>
#include <memory>
#include <string>
#include <utility>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using VelmorandCore::ScreenLockSetting;

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    for (;;) {
        const std::size_t before = text.size();
        text = VelmorandCore::trimBlanks(text);
        while (!text.empty() && isLineBreak(text.front())) text.remove_prefix(1);
        while (!text.empty() && isLineBreak(text.back())) text.remove_suffix(1);
        if (text.size() == before) return text;
    }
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

std::optional<std::int64_t> toolInteger(const ToolAnswer& answer) {
    if (answer.status != 0) return std::nullopt;
    std::string_view text = trimmed(answer.text);
    // from_chars takes a minus but no plus, and nothing may follow the digits.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void ScreenLockActions::readPasswordSetting(std::function<void(ScreenLockSetting)> done) {
    session_.readPasswordSource(PasswordSource::statusText, [this, done = std::move(done)](ToolAnswer status) mutable {
        // The status is not looked at: a tool that failed prints nothing the parser knows.
        const auto setting = ScreenLockSetting::fromStatusText(status.text);
        if (setting.kind() != ScreenLockSetting::Kind::unknown) return done(setting);
        session_.readPasswordSource(
            PasswordSource::askForPassword, [this, done = std::move(done)](ToolAnswer ask) mutable {
                session_.readPasswordSource(PasswordSource::askForPasswordDelay,
                                            [ask = toolInteger(ask), done = std::move(done)](ToolAnswer delay) {
                                                done(ScreenLockSetting::fromDefaults(ask, toolInteger(delay)));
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
        session_.sleepDisplay([this, done = std::move(done)](ToolAnswer answer) mutable {
            if (answer.status != 0) {
                return done({LockOutcome::Result::notLocked(),
                             "Display sleep failed (" + std::to_string(answer.status) + "): " + answer.text});
            }
            poll(LockMethod::displaySleep, mostChecks, std::move(done));
        });
        return;
    }
    session_.lockSessionNow([this, done = std::move(done)](std::optional<std::string> unavailable) mutable {
        if (unavailable) {
            return done({LockOutcome::Result::notLocked(), "The session lock is not available: " + *unavailable + "."});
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
