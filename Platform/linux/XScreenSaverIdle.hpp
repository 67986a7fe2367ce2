#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/MainLoop.hpp"
#include "Platform/linux/PolledIdleTime.hpp"
#include "Platform/linux/X11Connection.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// The X server's screen-saver extension: the server's own count of time since the last input
// on its display. Meaningful only in an X11 session: XWayland sees no input of Wayland windows.
// Xlib stays inside the .cpp, whose macros break Qt's headers.
class XScreenSaverIdle {
public:
    // Connects to the display (empty: $DISPLAY); none when that fails or the server lacks the
    // extension.
    static std::unique_ptr<XScreenSaverIdle> open(const std::string& display);
    ~XScreenSaverIdle();
    XScreenSaverIdle(const XScreenSaverIdle&) = delete;
    XScreenSaverIdle& operator=(const XScreenSaverIdle&) = delete;

    // One round trip to the server; none once the connection broke.
    std::optional<VelmorandCore::Seconds> idle();

private:
    explicit XScreenSaverIdle(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

    std::unique_ptr<X11Connection> connection_;
};

// Asks the display off the main thread, since connecting and each round trip can block; the
// connection is made on the first asking that finds none and kept.
IdleAsk xScreenSaverIdleAsk(MainLoop& loop, std::string display);

}  // namespace Velmorand
