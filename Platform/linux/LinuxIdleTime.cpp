/*
 * Picks the idle-time source without blocking by asking the candidates in turn: mutter, then X11
 * only when a display is given, then logind. probe(i) asks candidate i, and an answer that did not
 * reach its source moves on to i + 1. The first that answers is wrapped in a PolledIdleTime
 * together with that answer; running out of candidates picks none. lifetime_ drops replies that
 * arrive after destruction.
 */
#include "Platform/linux/LinuxIdleTime.hpp"

#include "Platform/linux/LogindIdleHint.hpp"
#include "Platform/linux/MutterIdleMonitor.hpp"
#include "Platform/linux/XScreenSaverIdle.hpp"

namespace Velmorand {

LinuxIdleTime::LinuxIdleTime(MainLoop& loop, const Clock& clock, SystemLog& log, QDBusConnection sessionBus,
                             QDBusConnection systemBus, std::optional<std::string> x11Display)
    : loop_(loop), clock_(clock), log_(log) {
    candidates_.emplace_back(IdleSource::mutter, mutterIdleAsk(std::move(sessionBus)));
    if (x11Display) candidates_.emplace_back(IdleSource::x11, xScreenSaverIdleAsk(loop, std::move(*x11Display)));
    candidates_.emplace_back(IdleSource::logind, logindIdleAsk(std::move(systemBus), clock));
    // The chain only starts here; the pick may come on a later loop turn.
    probe(0);
}

LinuxIdleTime::~LinuxIdleTime() = default;

std::optional<VelmorandCore::Seconds> LinuxIdleTime::secondsSinceInput() const {
    return picked_ ? picked_->secondsSinceInput() : std::nullopt;
}

void LinuxIdleTime::probe(std::size_t candidate) {
    if (candidate == candidates_.size()) {
        pick(IdleSource::none, nullptr, {});
        return;
    }
    candidates_[candidate].second(lifetime_.guard([this, candidate](IdleAnswer answer) {
        if (!answer.reached) return probe(candidate + 1);
        auto [source, ask] = std::move(candidates_[candidate]);
        // The reply that found this source is passed on as the first reading.
        pick(source, std::move(ask), answer);
    }));
}

void LinuxIdleTime::pick(IdleSource source, IdleAsk ask, const IdleAnswer& first) {
    source_ = source;
    // For none, picked_ stays empty, so secondsSinceInput() stays unknown.
    if (ask) picked_ = std::make_unique<PolledIdleTime>(loop_, clock_, std::move(ask), first);
    log_.info(logSubsystem, "idle", "idle time from " + std::string(VelmorandCore::toText(source)));
}

}  // namespace Velmorand
