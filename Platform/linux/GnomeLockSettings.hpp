#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Velmorand {

// GNOME's screen saver lock settings (org.gnome.desktop.screensaver): whether the screen
// saver locks, and how many seconds after it starts. Each is none when its key is missing or
// of another type than GNOME's.
struct GnomeLockSettings {
    bool schemaInstalled = false;
    std::optional<bool> lockEnabled;
    std::optional<std::uint32_t> lockDelaySeconds;
};

// Reads them through GSettings, only once the schema is found installed (GSettings aborts on
// an unknown schema). `schemaFolder` empty: GLib's own schema folders; else that folder alone.
GnomeLockSettings readGnomeLockSettings(const std::string& schemaFolder);

}  // namespace Velmorand
