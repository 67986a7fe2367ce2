// Xlib only: no Qt header may follow its macros.
#include "Platform/linux/X11Connection.hpp"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace Velmorand {

namespace {

std::mutex connectionsMutex;
// A multiset: a closed connection's address may be reused by one opened before it is forgotten.
std::multiset<Display*> ourConnections;
XIOErrorHandler otherIOHandler = nullptr;

// Our connections go on to their exit handler, which only notes the loss.
int connectionBroke(Display* display) {
    {
        std::lock_guard lock(connectionsMutex);
        if (ourConnections.contains(display)) return 0;
    }
    return otherIOHandler ? otherIOHandler(display) : 0;
}

void watchConnection(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] { otherIOHandler = XSetIOErrorHandler(connectionBroke); });
    std::lock_guard lock(connectionsMutex);
    ourConnections.insert(display);
}

void forgetConnection(Display* display) {
    std::lock_guard lock(connectionsMutex);
    if (const auto found = ourConnections.find(display); found != ourConnections.end()) ourConnections.erase(found);
}

// The exchange under way: set and read only while exchangeMutex is held by its caller, read by
// the handler on whichever thread Xlib calls it.
std::mutex exchangeMutex;
std::atomic<Display*> recorded{nullptr};
std::atomic<int> firstError{0};
std::atomic<XErrorHandler> previousHandler{nullptr};

int recordXError(Display* display, XErrorEvent* event) {
    if (display != recorded.load()) {
        const XErrorHandler previous = previousHandler.load();
        return previous ? previous(display, event) : 0;
    }
    int none = 0;
    firstError.compare_exchange_strong(none, event->error_code);
    return 0;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const std::string& display) {
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!connection) return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(connection));
}

X11Connection::X11Connection(_XDisplay* display) : display_(display) {
    watchConnection(display_);
    XSetIOErrorExitHandler(display_, &X11Connection::connectionLost, this);
}

X11Connection::~X11Connection() {
    XCloseDisplay(display_);
    forgetConnection(display_);
}

void X11Connection::connectionLost(_XDisplay*, void* self) { static_cast<X11Connection*>(self)->lost_ = true; }

std::optional<int> xErrorDuring(_XDisplay* connection, const std::function<void()>& exchange) {
    std::lock_guard lock(exchangeMutex);
    recorded = connection;
    firstError = 0;
    previousHandler = XSetErrorHandler(recordXError);
    exchange();
    XSetErrorHandler(previousHandler.load());
    recorded = nullptr;
    const int error = firstError;
    return error != 0 ? std::optional<int>(error) : std::nullopt;
}

}  // namespace Velmorand
