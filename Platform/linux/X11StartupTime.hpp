#pragma once

#include <QWindow>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Velmorand {

// The X server time at the end of a startup id ("host-12-app_TIME4242" gives 4242): when the
// user asked. None when the id carries no valid time.
std::optional<std::uint32_t> startupIdTime(std::string_view startupId);

// X11 only: asks the window manager to activate the window on behalf of a user action at the
// startup id's time. A window manager refuses an activation stamped older than the user's last
// action elsewhere, and Qt's own request carries the time of our last X event, which for a
// request that came over D-Bus can be long ago. Does nothing elsewhere or without a time.
void activateWithStartupTime(QWindow& window, std::string_view startupId);

}  // namespace Velmorand
