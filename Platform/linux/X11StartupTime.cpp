/*
 * Reads the X server time from the end of a startup id. It stamps that time on the window as
 * _NET_WM_USER_TIME, then sends the root window a _NET_ACTIVE_WINDOW request carrying the same
 * time. The window manager then weighs the activation against the user's request rather than
 * against our last X event.
 */
#include "Platform/linux/X11StartupTime.hpp"

#include <QGuiApplication>
#include <charconv>

// After Qt's headers: Xlib's macros (Bool, Status) break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Velmorand {

std::optional<std::uint32_t> startupIdTime(std::string_view startupId) {
    constexpr std::string_view marker = "_TIME";
    // The last "_TIME" counts, so "a_TIMEx_TIME42" gives 42.
    const auto at = startupId.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = startupId.substr(at + marker.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // Rejects no digits, a value past 32 bits, and anything after the digits, so "_TIME42x" and
    // "_TIME" give none.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return time;
}

void activateWithStartupTime(QWindow& window, std::string_view startupId) {
    const auto time = startupIdTime(startupId);
    // Null when there is no Qt application or it does not run on X11, and then nothing is sent.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!time || !x11 || !x11->display()) return;
    Display* display = x11->display();
    const auto id = static_cast<::Window>(window.winId());
    // Xlib takes format-32 property data as an array of long, hence the widening.
    const long userTime = static_cast<long>(*time);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&userTime), 1);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = userTime;
    // The request goes to the root window with these masks so the window manager receives it;
    // XFlush sends it without waiting for a reply.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace Velmorand
