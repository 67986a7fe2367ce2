#pragma once

#include <optional>
#include <string>

namespace Velmorand {

// Turns the X display's monitors off at once through DPMS (as `xset dpms force off`). None
// when it did, else why not. Blocks on the X server: call it off the main thread. A user who
// switched DPMS off keeps it off: that is a reason, not something to override. Xlib lives in
// its own file, since its macros break Qt's headers.
std::optional<std::string> forceDisplayOff(const std::string& displayName);

}  // namespace Velmorand
