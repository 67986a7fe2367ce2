#include "Velmorand/link/ScreenLocker.hpp"

#include <memory>
#include <utility>

#include "Velmorand/link/ScreenLockActions.hpp"

namespace Velmorand {

using Kind = LockOutcome::Result::Kind;
using VelmorandCore::ScreenLockSetting;

ScreenLocker::ScreenLocker(SessionLock& session, MainLoop& loop, Owner& owner)
    : session_(session), loop_(loop), owner_(owner) {}

ScreenLocker::~ScreenLocker() {
    if (retryTimer_) loop_.cancel(*retryTimer_);
    if (deadlineTimer_) loop_.cancel(*deadlineTimer_);
}

void ScreenLocker::lock(LockRequest request) {
    if (isLocking_.value()) {
        if (request.completion) waiters_.push_back(std::move(request.completion));
        return;
    }
    start(std::move(request));
}

void ScreenLocker::start(LockRequest request) {
    isLocking_.set(true);
    const std::uint64_t attempt = ++attempt_;
    deadlineTimer_ = loop_.after(TimerClock::continuous, attemptDeadline, lifetime_.guard([this, attempt, request] {
        deadlineTimer_.reset();
        if (attempt != attempt_) return;
        finish(request, {LockOutcome::Result::notLocked(),
                         "The system did not answer within " + std::to_string(int(attemptDeadline.count())) + " s."});
    }));
    // The actions live as long as their answers are pending; this locker may not.
    auto actions = std::make_shared<ScreenLockActions>(session_, loop_);
    actions->readPasswordSetting(
        lifetime_.guard([this, actions, attempt, request = std::move(request)](ScreenLockSetting setting) mutable {
            if (attempt != attempt_) return;
            passwordSetting_.set(setting);
            actions->lockScreen(
                LockMethod::automatic, setting,
                lifetime_.guard([this, actions, attempt, request = std::move(request)](LockOutcome outcome) {
                    if (attempt == attempt_) finish(request, outcome);
                }));
        }));
}

void ScreenLocker::finish(const LockRequest& request, const LockOutcome& outcome) {
    // Whatever answers this attempt still has to come are late.
    ++attempt_;
    if (deadlineTimer_) loop_.cancel(*deadlineTimer_);
    deadlineTimer_.reset();
    isLocking_.set(false);
    owner_.lockFinished(request, outcome);
    if (request.completion) request.completion(outcome);
    for (const auto& waiter : std::exchange(waiters_, {})) waiter(outcome);
    if (!request.automatic) return;

    switch (outcome.result.kind()) {
        case Kind::alreadyLocked: owner_.automaticLockEnded(); break;
        case Kind::notLocked:
            if (request.attempt >= attempts || owner_.lockPaused()) {
                owner_.automaticLockEnded();
            } else {
                // Continuous time: a sleep in the wait counts towards it.
                retryTimer_ = loop_.after(TimerClock::continuous, retryWait, lifetime_.guard([this, request] {
                    retryTimer_.reset();
                    retry(request);
                }));
            }
            break;
        case Kind::locked: owner_.automaticLockTook(request); break;
    }
}

void ScreenLocker::retry(LockRequest failed) {
    if (owner_.lockPaused() || session_.isLocked()) return owner_.automaticLockEnded();
    const int next = failed.attempt + 1;
    lock({
        .text = "Retry " + std::to_string(next) + " of " + std::to_string(attempts) + ": " + failed.text,
        .automatic = true,
        .attempt = next,
        .snapshot = std::move(failed.snapshot),
    });
}

void ScreenLocker::refreshPasswordSetting() {
    auto actions = std::make_shared<ScreenLockActions>(session_, loop_);
    actions->readPasswordSetting(
        lifetime_.guard([this, actions](ScreenLockSetting setting) { passwordSetting_.set(setting); }));
}

}  // namespace Velmorand
