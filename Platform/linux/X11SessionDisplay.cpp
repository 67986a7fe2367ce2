/*
 * Reads the three session variables from the environment and decides from them whether this is an
 * X11 session and which X display to use. A declared graphical session type settles it, and
 * otherwise the presence of a Wayland display does.
 */
#include "Platform/linux/X11SessionDisplay.hpp"

#include "Platform/linux/Environment.hpp"

namespace Velmorand {

SessionVariables SessionVariables::fromEnvironment() {
    return {environmentVariable("XDG_SESSION_TYPE"), environmentVariable("DISPLAY"),
            environmentVariable("WAYLAND_DISPLAY")};
}

std::optional<std::string> x11SessionDisplay(const SessionVariables& session) {
    if (session.display.empty()) return std::nullopt;
    if (session.sessionType == "x11") return session.display;
    // Any other declared type, such as "wayland", means no X11 session, even when DISPLAY is set
    // for XWayland.
    if (!session.sessionType.empty() && session.sessionType != "tty" && session.sessionType != "unspecified") {
        return std::nullopt;
    }
    // With no usable type, for example "tty", DISPLAY ":0" and no WAYLAND_DISPLAY, the result is
    // ":0".
    if (!session.waylandDisplay.empty()) return std::nullopt;
    return session.display;
}

}  // namespace Velmorand
