#include "Platform/linux/X11DisplayPower.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <atomic>
#include <memory>

namespace Velmorand {

namespace {

std::atomic<int> lastXError{0};

// Xlib's own handler ends the process on any error; a refused request is only a failure here.
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

std::optional<std::string> forceDisplayOff(const std::string& displayName) {
    const std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(displayName.c_str()));
    if (!display) return "cannot open the X display " + displayName;
    int eventBase = 0;
    int errorBase = 0;
    if (!DPMSQueryExtension(display.get(), &eventBase, &errorBase) || !DPMSCapable(display.get())) {
        return "the X server has no DPMS";
    }
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(display.get(), &level, &enabled) || !enabled) return "DPMS is switched off on the X display";
    lastXError = 0;
    const auto previous = XSetErrorHandler(recordXError);
    DPMSForceLevel(display.get(), DPMSModeOff);
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    if (lastXError != 0) return "the X server refused DPMS off (error " + std::to_string(lastXError.load()) + ")";
    return std::nullopt;
}

}  // namespace Velmorand
