#include "Platform/linux/X11SessionDisplay.hpp"

#include <cstdlib>

namespace Velmorand {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

SessionVariables SessionVariables::fromEnvironment() {
    return {variable("XDG_SESSION_TYPE"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")};
}

std::optional<std::string> x11SessionDisplay(const SessionVariables& session) {
    if (session.display.empty()) return std::nullopt;
    if (session.sessionType == "x11") return session.display;
    if (!session.sessionType.empty() && session.sessionType != "tty" && session.sessionType != "unspecified") {
        return std::nullopt;
    }
    if (!session.waylandDisplay.empty()) return std::nullopt;
    return session.display;
}

}  // namespace Velmorand
