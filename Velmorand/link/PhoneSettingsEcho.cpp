#include "Velmorand/link/PhoneSettingsLink.hpp"

#include <cmath>
#include <utility>

namespace Velmorand {

using namespace VelmorandCore;

MacSettingsState PhoneSettingsLink::makeState() const {
    const Status& status = ports_.scanner.monitor().status().value();
    const double farThreshold = ports_.preferences.engine().value().farThreshold;
    return MacSettingsState::make({
        .paused = ports_.lock.pause().value().isPaused,
        .lockNotice = ports_.preferences.lockNoticeEnabled().value(),
        .learnFromFeedback = true,
        // The stored settings never hold a level that is not a number; should one appear, the
        // phone sees the app's default level rather than a made-up one.
        .lockLevel = MacSettingsState::lockLevelFrom(std::isfinite(farThreshold) ? farThreshold
                                                                                 : Settings::macDefault().farThreshold),
        .distance = macDistance(status.proximity),
        .activity = macActivity(status.phase),
        .ackedSeq = ackedSeq_,
        .learnedChangeAt = ports_.learning.learnedChangeAt(),
        .macName = macName_,
    });
}

UserSettings PhoneSettingsLink::currentUserSettings() const {
    return {
        .paused = ports_.lock.pause().value().isPaused,
        .lockNotice = ports_.preferences.lockNoticeEnabled().value(),
        .learnFromFeedback = true,
        .engine = ports_.preferences.engine().value(),
        .learnedChangeInEffect = ports_.learning.hasUndoableChange(),
    };
}

// The three writes replace any older queued write of their kind, and a write that is not
// queued is not retried: the next echo carries the newest state.
void PhoneSettingsLink::sendState() {
    cancelEcho();
    auto& heartbeat = ports_.scanner.heartbeat();
    lastSent_ = makeState();
    (void)heartbeat.sendSettings(*lastSent_);
    lastUsageSent_ = ports_.usage.value();
    if (phonePasses(PeerVersionGate::usageSummary)) heartbeat.sendUsage(*lastUsageSent_);
    lastPauseSent_ = ports_.lock.pause().value();
    if (phonePasses(PeerVersionGate::pauseFrames))
        heartbeat.sendPauseStatus(lastPauseSent_->statusMessage(ports_.clock.wall()));
}

void PhoneSettingsLink::resendChanges() {
    if (ports_.scanner.link().value() != PhoneScanner::Link::connected) {
        // After the link comes back, nothing is mirrored until the phone asks again.
        isListening_ = false;
        lastSent_.reset();
        lastUsageSent_.reset();
        lastPauseSent_.reset();
        cancelEcho();
        return;
    }
    if (!isListening_) return;
    if (lastSent_ == makeState() && lastUsageSent_ == ports_.usage.value() &&
        lastPauseSent_ == ports_.lock.pause().value())
        return;
    cancelEcho();
    echoTask_ = ports_.loop.after(TimerClock::continuous, echoDelay, lifetime_.guard([this] {
        echoTask_.reset();
        sendState();
    }));
}

// Every input of the echo. The engine's status changes with almost every reading, so its
// changes come about once a second while the phone is connected.
void PhoneSettingsLink::observeChanges() {
    const auto changed = [this](const auto&) { changeObserved(); };
    const auto& learning = ports_.learning;
    observers_.push_back(ports_.scanner.monitor().status().observe(changed));
    observers_.push_back(ports_.scanner.link().observe(changed));
    observers_.push_back(ports_.lock.pause().observe(changed));
    observers_.push_back(ports_.preferences.lockNoticeEnabled().observe(changed));
    observers_.push_back(ports_.preferences.engine().observe(changed));
    observers_.push_back(learning.learning().observe(changed));
    observers_.push_back(learning.fastDropState().observe(changed));
    observers_.push_back(learning.idleLockState().observe(changed));
    observers_.push_back(ports_.usage.observe(changed));
}

void PhoneSettingsLink::changeObserved() {
    if (changePosted_) return;
    changePosted_ = true;
    ports_.loop.post(lifetime_.guard([this] {
        changePosted_ = false;
        resendChanges();
    }));
}

void PhoneSettingsLink::cancelEcho() {
    if (const auto task = std::exchange(echoTask_, std::nullopt)) ports_.loop.cancel(*task);
}

}  // namespace Velmorand
