/*
 * Keeps the latest idle reading together with the uptime at which it was taken. A repeating
 * one-second uptime timer asks the source, with at most one ask outstanding, and each answer
 * either replaces the reading or clears it.
 */
#include "Platform/linux/PolledIdleTime.hpp"

#include <cmath>
#include <utility>

namespace Velmorand {

using VelmorandCore::Seconds;

PolledIdleTime::PolledIdleTime(MainLoop& loop, const Clock& clock, IdleAsk ask, IdleAnswer first)
    : loop_(loop), clock_(clock), ask_(std::move(ask)) {
    take(first);
    timer_ = loop_.every(TimerClock::uptime, period, [this] { poll(); });
}

PolledIdleTime::~PolledIdleTime() { loop_.cancel(timer_); }

std::optional<Seconds> PolledIdleTime::secondsSinceInput() const {
    if (!reading_) return std::nullopt;
    // The stored idle time grows by the uptime passed since it was read: 5 s idle read 2 s ago
    // gives 7 s.
    return reading_->idle + (clock_.uptime() - reading_->at);
}

void PolledIdleTime::poll() {
    if (asking_) return;
    asking_ = true;
    ask_(lifetime_.guard([this](IdleAnswer answer) {
        asking_ = false;
        take(answer);
    }));
}

void PolledIdleTime::take(const IdleAnswer& answer) {
    const bool usable =
        answer.reached && answer.idle && std::isfinite(answer.idle->count()) && answer.idle->count() >= 0;
    if (usable) {
        reading_ = Reading{*answer.idle, clock_.uptime()};
    } else {
        reading_.reset();
    }
}

}  // namespace Velmorand
