#pragma once

#include <QDBusConnection>

#include "Platform/linux/PolledIdleTime.hpp"

namespace Velmorand {

// GNOME's idle monitor on the session bus, which sees the input of every window, Wayland's and
// XWayland's alike: `GetIdletime` gives the milliseconds since the user's last input.
IdleAsk mutterIdleAsk(QDBusConnection sessionBus);

}  // namespace Velmorand
