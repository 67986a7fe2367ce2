#pragma once

#include <QDBusConnection>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/IdleTime.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/linux/PolledIdleTime.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace Velmorand {

// Where the idle time comes from; `none` when the desktop gives it nowhere.
enum class IdleSource { mutter, x11, logind, none };

// The user's idle time from the best source this desktop has, picked once at start without
// blocking: GNOME's idle monitor, else the X11 screen-saver extension in an X11 session, else
// logind's idle hint, else none. The pick is logged once; until it is made the idle time is
// unknown.
class LinuxIdleTime final : public IdleTime {
public:
    // `x11Display` is the display of an X11 session (x11SessionDisplay), none in any other.
    LinuxIdleTime(MainLoop& loop, const Clock& clock, SystemLog& log, QDBusConnection sessionBus,
                  QDBusConnection systemBus, std::optional<std::string> x11Display);
    ~LinuxIdleTime() override;
    LinuxIdleTime(const LinuxIdleTime&) = delete;
    LinuxIdleTime& operator=(const LinuxIdleTime&) = delete;

    std::optional<VelmorandCore::Seconds> secondsSinceInput() const override;

    // The source picked; none while the sources are still being asked.
    std::optional<IdleSource> source() const { return source_; }

private:
    void probe(std::size_t candidate);
    void pick(IdleSource source, IdleAsk ask, const IdleAnswer& first);

    MainLoop& loop_;
    const Clock& clock_;
    SystemLog& log_;
    // In order of preference. Kept to the end: the reply that rules one out is still being
    // delivered through it.
    std::vector<std::pair<IdleSource, IdleAsk>> candidates_;
    std::optional<IdleSource> source_;
    std::unique_ptr<PolledIdleTime> picked_;
    Lifetime lifetime_;  // answers that come after us are dropped
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::IdleSource> {
    static constexpr TextCase<Velmorand::IdleSource> cases[] = {
        {Velmorand::IdleSource::mutter, "mutter"},
        {Velmorand::IdleSource::x11, "x11"},
        {Velmorand::IdleSource::logind, "logind"},
        {Velmorand::IdleSource::none, "none"},
    };
};
