// Xlib only: no Qt header may follow its macros.
#include "Platform/linux/XScreenSaverIdle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <utility>

namespace Velmorand {

std::unique_ptr<XScreenSaverIdle> XScreenSaverIdle::open(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    // The extension query is a round trip, so the connection is checked afterwards; a loss during
    // it gives none.
    if (!XScreenSaverQueryExtension(connection->display(), &eventBase, &errorBase) || connection->lost()) {
        return nullptr;
    }
    return std::unique_ptr<XScreenSaverIdle>(new XScreenSaverIdle(std::move(connection)));
}

XScreenSaverIdle::~XScreenSaverIdle() = default;

std::optional<VelmorandCore::Seconds> XScreenSaverIdle::idle() {
    if (connection_->lost()) return std::nullopt;
    Display* display = connection_->display();
    // Xlib allocates the info, and it is freed below whether or not the query succeeds.
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<VelmorandCore::Seconds> idle;
    // A loss during this round trip also gives none, even if the query reported success.
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) && !connection_->lost()) {
        // The server counts in milliseconds: 1500 becomes 1.5 seconds.
        idle = VelmorandCore::Seconds(static_cast<double>(info->idle) / 1000.0);
    }
    XFree(info);
    return idle;
}

IdleAsk xScreenSaverIdleAsk(MainLoop& loop, std::string display) {
    // Shared with work under way, which may outlast the ask.
    auto connection = std::make_shared<std::unique_ptr<XScreenSaverIdle>>();
    // The loop is held by reference, so it must outlive the ask. The connection slot is shared by
    // every asking made from this ask.
    return [&loop, display = std::move(display), connection](std::function<void(IdleAnswer)> done) {
        runInBackground(
            loop,
            [display, connection]() -> IdleAnswer {
                // Connecting happens here on the background thread, on the first asking and after
                // any failure cleared the slot.
                if (!*connection) *connection = XScreenSaverIdle::open(display);
                // No display or no extension gives an empty answer, and the next asking tries to
                // connect again.
                if (!*connection) return {};
                const auto idle = (*connection)->idle();
                if (!idle) connection->reset();  // a server that went away is looked for afresh next time
                // The answer is built from whether a time came back and the time itself.
                return {idle.has_value(), idle};
            },
            std::move(done));
    };
}

}  // namespace Velmorand
