#pragma once

#include <optional>
#include <string>

namespace Velmorand {

// The variables that tell what kind of graphical session the app runs in.
struct SessionVariables {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY

    static SessionVariables fromEnvironment();
};

// The X display of an X11 session; none in a Wayland session, whose XWayland display sees
// no input of Wayland windows, and none without a display. A graphical session type decides;
// without one (unset, "tty" after startx, "unspecified"), a DISPLAY and no WAYLAND_DISPLAY
// make an X11 session.
std::optional<std::string> x11SessionDisplay(const SessionVariables& session);

}  // namespace Velmorand
