// Xlib only: no Qt header may follow its macros.
#include "Platform/linux/XScreenSaverIdle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>
#include <set>
#include <utility>

namespace Velmorand {

namespace {

// Xlib's own handler of a lost connection ends the process. Ours lets the connections of this
// file go on to their exit handler, which only notes the loss, and hands every other on.
std::mutex handlerMutex;
std::set<Display*> ourConnections;
XIOErrorHandler otherHandler = nullptr;

int connectionBroke(Display* display) {
    {
        std::lock_guard lock(handlerMutex);
        if (ourConnections.contains(display)) return 0;
    }
    return otherHandler ? otherHandler(display) : 0;
}

void watchConnection(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] { otherHandler = XSetIOErrorHandler(connectionBroke); });
    std::lock_guard lock(handlerMutex);
    ourConnections.insert(display);
}

void forgetConnection(Display* display) {
    std::lock_guard lock(handlerMutex);
    ourConnections.erase(display);
}

}  // namespace

std::unique_ptr<XScreenSaverIdle> XScreenSaverIdle::open(const std::string& display) {
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!connection) return nullptr;
    std::unique_ptr<XScreenSaverIdle> opened(new XScreenSaverIdle(connection));
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(connection, &eventBase, &errorBase) || opened->lost_) return nullptr;
    return opened;
}

XScreenSaverIdle::XScreenSaverIdle(_XDisplay* display) : display_(display) {
    watchConnection(display_);
    XSetIOErrorExitHandler(display_, &XScreenSaverIdle::connectionLost, this);
}

XScreenSaverIdle::~XScreenSaverIdle() {
    XCloseDisplay(display_);
    forgetConnection(display_);
}

void XScreenSaverIdle::connectionLost(_XDisplay*, void* self) { static_cast<XScreenSaverIdle*>(self)->lost_ = true; }

std::optional<VelmorandCore::Seconds> XScreenSaverIdle::idle() {
    if (lost_) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<VelmorandCore::Seconds> idle;
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info) && !lost_) {
        idle = VelmorandCore::Seconds(static_cast<double>(info->idle) / 1000.0);
    }
    XFree(info);
    return idle;
}

IdleAsk xScreenSaverIdleAsk(MainLoop& loop, std::string display) {
    // Shared with work under way, which may outlast the ask.
    auto connection = std::make_shared<std::unique_ptr<XScreenSaverIdle>>();
    return [&loop, display = std::move(display), connection](std::function<void(IdleAnswer)> done) {
        runInBackground(
            loop,
            [display, connection]() -> IdleAnswer {
                if (!*connection) *connection = XScreenSaverIdle::open(display);
                if (!*connection) return {};
                const auto idle = (*connection)->idle();
                if (!idle) connection->reset();  // a server that went away is looked for afresh next time
                return {idle.has_value(), idle};
            },
            std::move(done));
    };
}

}  // namespace Velmorand
