#pragma once

#include <string>

namespace Velmorand {

// Whether the desktop asks for high contrast: GNOME's accessibility switch, read only where its
// schema is installed; otherwise not. `schemaFolder` empty: GLib's own schema folders.
bool desktopHighContrast(const std::string& schemaFolder = {});

}  // namespace Velmorand
