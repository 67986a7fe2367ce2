#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct _XDisplay;

namespace Velmorand {

// A connection to an X display whose loss is noted rather than ending the process, as Xlib's
// own handler would. One process-wide I/O-error handler, installed once, serves every such
// connection and hands the loss of any other on to the handler it replaced. Xlib stays inside
// the .cpp, since its macros break Qt's headers.
class X11Connection {
public:
    // Connects to the display (empty: $DISPLAY); none when that fails.
    static std::unique_ptr<X11Connection> open(const std::string& display);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return display_; }
    // Once true, every later request on the connection fails.
    bool lost() const { return lost_; }

private:
    explicit X11Connection(_XDisplay* display);
    static void connectionLost(_XDisplay* display, void* self);

    _XDisplay* display_;
    std::atomic<bool> lost_ = false;
};

// Runs `exchange` with the protocol errors of `connection` recorded instead of going to
// Xlib's handler (which ends the process); returns the first one's code. Errors of other
// connections meanwhile go on to the handler that was installed. One such exchange runs at a
// time in the process, as the error handler is process-wide. `exchange` must end with a round
// trip (XSync), so that its errors have arrived.
std::optional<int> xErrorDuring(_XDisplay* connection, const std::function<void()>& exchange);

}  // namespace Velmorand
