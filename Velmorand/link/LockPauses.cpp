#include "Velmorand/link/LockPauses.hpp"

#include <cmath>
#include <utility>

#include "VelmorandCore/support/StoredJson.hpp"

namespace Velmorand {

using VelmorandCore::Event;
using VelmorandCore::PauseInitiator;
using VelmorandCore::PauseNoticeMessage;
using VelmorandCore::PauseState;
using VelmorandCore::SavedPause;
using VelmorandCore::Seconds;

namespace {

std::string_view caseName(PauseInitiator initiator) {
    switch (initiator) {
        case PauseInitiator::mac: return "mac";
        case PauseInitiator::phone: return "phone";
        case PauseInitiator::app: return "app";
    }
    return "mac";
}

}  // namespace

LockPauses::LockPauses(Ports ports) : ports_(std::move(ports)) {}

LockPauses::~LockPauses() {
    if (pauseTask_) ports_.loop.cancel(*pauseTask_);
    if (awake_.value != 0) ports_.keepAwake.release(awake_);
}

void LockPauses::startPause(std::optional<std::int64_t> minutes, PauseInitiator initiator, std::string_view label,
                            bool endsWhenBack) {
    const bool wasPaused = pause_.value().isPaused;
    backNearSince_.reset();
    const VelmorandCore::Date now = ports_.clock.wall();
    PauseState state = pause_.value();
    state.start(minutes, minutes.has_value(), endsWhenBack, initiator, label, now);
    pause_.set(std::move(state));
    if (!wasPaused) ports_.monitor.handle(Event::pause());
    updateKeepAwake();
    schedulePauseTask();
    savePause();

    const PauseState& started = pause_.value();
    std::string text = "paused ";
    text += minutes ? "for " + std::to_string(*minutes) + " min" : "until turned off";
    text += " by " + std::string(caseName(initiator));
    if (!started.label.empty()) text += " (" + started.label + ")";
    ports_.note(text);
    notice(started.startedNotice(now));
}

void LockPauses::extendPause(std::int64_t minutes) {
    if (!pause_.value().hasEndTime()) return;
    PauseState state = pause_.value();
    state.extend(minutes, ports_.clock.wall());
    pause_.set(std::move(state));
    savePause();
    ports_.note("pause extended by " + std::to_string(minutes) + " min");
}

void LockPauses::endPause(bool onItsOwn) {
    PauseState state = pause_.value();
    const PauseInitiator initiator = state.initiator;
    const std::string label = state.label;
    const auto lasted = state.resume(ports_.clock.wall());
    if (!lasted) return;
    pause_.set(std::move(state));
    if (const auto task = std::exchange(pauseTask_, std::nullopt)) ports_.loop.cancel(*task);
    savePause();
    if (!isHeldByNetwork_.value()) ports_.monitor.handle(Event::resume());
    updateKeepAwake();
    ports_.note(onItsOwn ? "pause ended on its own" : "resumed by user");
    if (onItsOwn) notice(PauseState::endedNotice(*lasted, initiator, label));
}

void LockPauses::restorePause() {
    const auto bytes = ports_.defaults.data(savedPauseKey);
    const auto boot = bootTime();
    const auto saved = bytes ? VelmorandCore::decodeJson<SavedPause>(*bytes) : std::nullopt;
    if (!pause_.value().isPaused && saved && boot) {
        if (auto restored = saved->restored(ports_.clock.wall(), *boot)) {
            pause_.set(std::move(*restored));
            ports_.monitor.handle(Event::pause());
            updateKeepAwake();
            schedulePauseTask();
            std::string text = "pause restored after Velmorand restarted";
            if (const auto end = pause_.value().endsAt) text += ", ends at " + ports_.endTimeText(*end);
            ports_.note(text);
            ports_.diagnostics.log("pause restored after a restart");
        }
    }
    savePause();  // an expired or unusable stored pause goes
}

void LockPauses::endPauseWhenBack(VelmorandCore::Uptime now) {
    const PauseState& state = pause_.value();
    const VelmorandCore::Status& status = ports_.monitor.status().value();
    if (!state.isPaused || !state.endsWhenBack || !status.isConnected ||
        status.proximity != VelmorandCore::Proximity::near) {
        backNearSince_.reset();
        return;
    }
    if (!backNearSince_) backNearSince_ = now;
    if (!(now - *backNearSince_ >= Seconds(ports_.monitor.settings().value().armDelay))) return;
    backNearSince_.reset();
    ports_.note("you are back: the pause for this lock ends");
    endPause(false);
}

void LockPauses::setNetworkHold(bool held, const std::optional<std::string>& router) {
    if (held == isHeldByNetwork_.value()) return;
    isHeldByNetwork_.set(held);
    if (!pause_.value().isPaused) ports_.monitor.handle(held ? Event::pause() : Event::resume());
    ports_.note(held ? "not locking on this network (router " + router.value_or("?") + ")"
                     : "left the trusted network: locking is back");
    ports_.diagnostics.log(held ? "trusted network hold on" : "trusted network hold off",
                           {{"router", router.value_or("-")}});
}

// A hold the desktop refused is given back, so the next update asks again.
void LockPauses::updateKeepAwake() {
    if (pause_.value().keepAwake && awake_.value == 0) {
        awake_ = ports_.keepAwake.hold(keepAwakeReason, lifetime_.guard([this](bool taken) {
            if (taken || awake_.value == 0) return;
            ports_.keepAwake.release(std::exchange(awake_, KeepAwakeToken{}));
        }));
    } else if (!pause_.value().keepAwake && awake_.value != 0) {
        ports_.keepAwake.release(std::exchange(awake_, KeepAwakeToken{}));
    }
}

void LockPauses::savePause() {
    const auto boot = bootTime();
    if (pause_.value().isPaused && boot &&
        VelmorandCore::saveJson(ports_.defaults, savedPauseKey, SavedPause{pause_.value(), *boot})) {
        return;
    }
    ports_.defaults.remove(savedPauseKey);
}

void LockPauses::schedulePauseTask() {
    if (pauseTask_) ports_.loop.cancel(*pauseTask_);
    pauseTask_ = ports_.loop.after(TimerClock::continuous, checkInterval, lifetime_.guard([this] { checkPause(); }));
}

// The next check is set first, so an end of the pause during this one cancels it.
void LockPauses::checkPause() {
    schedulePauseTask();
    PauseState state = pause_.value();
    const PauseState::Tick tick = state.tick(ports_.clock.wall());
    pause_.set(std::move(state));  // a reminder moves remindedAt
    switch (tick.kind()) {
        case PauseState::Tick::Kind::expired: return endPause(true);
        case PauseState::Tick::Kind::reminder:
            savePause();
            return notice(pause_.value().reminderNotice(tick.minutesPaused()));
        case PauseState::Tick::Kind::none: return;
    }
}

void LockPauses::notice(const std::optional<PauseNoticeMessage>& message) {
    if (message && onPauseNotice) onPauseNotice(*message);
}

std::optional<VelmorandCore::Date> LockPauses::bootTime() const {
    const auto boot = ports_.clock.bootTime();
    if (!boot) return std::nullopt;
    return VelmorandCore::Date::fromUnix(std::floor(boot->unixSeconds()));
}

}  // namespace Velmorand
