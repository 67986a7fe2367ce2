// Xlib only: no Qt header may follow its macros.
#include "Platform/linux/X11DisplayPower.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include "Platform/linux/X11Connection.hpp"

namespace Velmorand {

std::optional<std::string> forceDisplayOff(const std::string& displayName) {
    const auto connection = X11Connection::open(displayName);
    if (!connection) return "cannot open the X display " + displayName;
    Display* display = connection->display();
    std::optional<std::string> failure;
    // A refused request is only a failure here, not the end of the process.
    const auto error = xErrorDuring(display, [&] {
        int eventBase = 0;
        int errorBase = 0;
        CARD16 level = 0;
        BOOL enabled = False;
        if (!DPMSQueryExtension(display, &eventBase, &errorBase) || !DPMSCapable(display)) {
            failure = "the X server has no DPMS";
        } else if (!DPMSInfo(display, &level, &enabled) || !enabled) {
            failure = "DPMS is switched off on the X display";
        } else {
            DPMSForceLevel(display, DPMSModeOff);
        }
        XSync(display, False);
    });
    if (connection->lost()) return "lost the X display " + displayName;
    if (failure) return failure;
    if (error) return "the X server refused DPMS off (error " + std::to_string(*error) + ")";
    return std::nullopt;
}

}  // namespace Velmorand
