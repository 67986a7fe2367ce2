/*
 * Simulated session services answer through tasks posted to the world's loop, so a `done` callback
 * never runs inside the call that asked for it. Lock changes go to the transcript at once and
 * reach subscribers on a later turn. Scheduled locks and posted notices capture `this`.
 */
#include "Platform/sim/SimSessionLock.hpp"

#include <cerrno>
#include <utility>

namespace Velmorand {

using VelmorandCore::Seconds;

SimSessionLock::SimSessionLock(SimWorld& world) : world_(world) {}

SystemError SimSessionLock::notScripted() { return {ENODATA, "not scripted"}; }

void SimSessionLock::readPasswordStatus(std::function<void(Result<std::string>)> done) {
    world_.record("session: read status text");
    // The status is copied when asked, so a later `setPasswordStatus` does not change an answer
    // that is already pending.
    world_.loop().post([done = std::move(done), answer = status_] { done(answer); });
}

void SimSessionLock::readPasswordValue(PasswordValue which, std::function<void(Result<std::int64_t>)> done) {
    world_.record("session: read " + std::string(VelmorandCore::toText(which)));
    const auto found = values_.find(which);
    // A value that was never scripted fails with ENODATA "not scripted".
    Result<std::int64_t> answer = found != values_.end() ? found->second : notScripted();
    world_.loop().post([done = std::move(done), answer = std::move(answer)] { done(answer); });
}

void SimSessionLock::sleepDisplay(std::function<void(Failure)> done) {
    ++lockActions_;
    world_.record("session: sleep display");
    // Only a successful display sleep with a scripted delay schedules a lock; the action is
    // counted either way.
    if (!displaySleepFailure_) lockAfter(displaySleepLocksAfter_);
    world_.loop().post([done = std::move(done), failure = displaySleepFailure_] { done(failure); });
}

void SimSessionLock::lockSessionNow(std::function<void(Failure)> done) {
    ++lockActions_;
    world_.record("session: lock now" + (lockFailure_ ? " unavailable: " + lockFailure_->text : std::string()));
    // A failing lock schedules no lock. An unanswered one still locks after `lockDelay_` but never
    // calls `done`.
    if (!lockFailure_) lockAfter(lockDelay_);
    if (lockUnanswered_) return;
    world_.loop().post([done = std::move(done), failure = lockFailure_] { done(failure); });
}

VelmorandCore::Subscription SimSessionLock::subscribe(std::function<void(SessionNotice)> handler) {
    return notices_.subscribe(std::move(handler));
}

void SimSessionLock::lockAfter(std::optional<Seconds> delay) {
    if (!delay) return;
    // If the user has locked in the meantime, the timer does nothing, so no second locked notice
    // is sent.
    world_.loop().after(TimerClock::continuous, *delay, [this] {
        if (!locked_) setLocked(true);
    });
}

void SimSessionLock::setLocked(bool locked) {
    locked_ = locked;
    const auto notice = locked ? SessionNotice::locked : SessionNotice::unlocked;
    world_.record("session: " + std::string(VelmorandCore::toText(notice)));
    // `locked_` and the transcript change now, but subscribers hear later. Unlocking an unlocked
    // session still sends a notice.
    world_.loop().post([this, notice] { notices_.emit(notice); });
}

std::optional<Seconds> SimIdleTime::secondsSinceInput() const {
    if (!lastInput_) return std::nullopt;
    return world_.clock().uptime() - *lastInput_;
}

bool SimUrlOpener::open(std::string_view url) {
    world_.record("open url " + std::string(url) + (takes_ ? "" : " refused"));
    // Refused URLs are kept too; the return value is the only sign of refusal.
    opened_.emplace_back(url);
    return takes_;
}

}  // namespace Velmorand
