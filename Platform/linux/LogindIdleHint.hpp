#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <optional>

#include "Platform/Clock.hpp"
#include "Platform/linux/PolledIdleTime.hpp"

namespace Velmorand {

// logind's idle hint on the system bus. A desktop sets the hint after a while without input,
// so the idle time is known only while the hint is on: from when it was set, on
// CLOCK_MONOTONIC, which is our uptime.
IdleAsk logindIdleAsk(QDBusConnection systemBus, const Clock& clock);

// The idle time the hint gives at `now`: none while it is off, or when its start (microseconds
// of CLOCK_MONOTONIC) is unset or later than now.
std::optional<VelmorandCore::Seconds> idleFromHint(bool hint, std::uint64_t sinceMicroseconds,
                                                   VelmorandCore::Uptime now);

}  // namespace Velmorand
