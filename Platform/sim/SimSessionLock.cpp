#include "Platform/sim/SimSessionLock.hpp"

#include <utility>

namespace Velmorand {

using VelmorandCore::Seconds;

SimSessionLock::SimSessionLock(SimWorld& world) : world_(world) {}

void SimSessionLock::readPasswordSource(PasswordSource which, std::function<void(ToolAnswer)> done) {
    world_.record("session: read " + std::string(VelmorandCore::toText(which)));
    const auto found = sources_.find(which);
    ToolAnswer answer = found != sources_.end() ? found->second : ToolAnswer{-1, "not scripted"};
    world_.loop().post([done = std::move(done), answer = std::move(answer)] { done(answer); });
}

void SimSessionLock::sleepDisplay(std::function<void(ToolAnswer)> done) {
    ++lockActions_;
    world_.record("session: sleep display");
    if (displaySleep_.status == 0) lockAfter(displaySleepLocksAfter_);
    world_.loop().post([done = std::move(done), answer = displaySleep_] { done(answer); });
}

void SimSessionLock::lockSessionNow(std::function<void(std::optional<std::string>)> done) {
    ++lockActions_;
    world_.record("session: lock now" + (unavailable_ ? " unavailable: " + *unavailable_ : std::string()));
    if (!unavailable_) lockAfter(lockDelay_);
    world_.loop().post([done = std::move(done), unavailable = unavailable_] { done(unavailable); });
}

VelmorandCore::Subscription SimSessionLock::subscribe(std::function<void(SessionNotice)> handler) {
    return notices_.subscribe(std::move(handler));
}

void SimSessionLock::lockAfter(std::optional<Seconds> delay) {
    if (!delay) return;
    world_.loop().after(TimerClock::continuous, *delay, [this] {
        if (!locked_) setLocked(true);
    });
}

void SimSessionLock::setLocked(bool locked) {
    locked_ = locked;
    const auto notice = locked ? SessionNotice::locked : SessionNotice::unlocked;
    world_.record("session: " + std::string(VelmorandCore::toText(notice)));
    world_.loop().post([this, notice] { notices_.emit(notice); });
}

std::optional<Seconds> SimIdleTime::secondsSinceInput() const {
    if (!lastInput_) return std::nullopt;
    return world_.clock().uptime() - *lastInput_;
}

void SimUrlOpener::open(std::string_view url) {
    world_.record("open url " + std::string(url));
    opened_.emplace_back(url);
}

}  // namespace Velmorand
