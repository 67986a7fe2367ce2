/*
 * Reads GNOME's screen saver lock switch and delay into one struct; each field is independently
 * empty when its key is missing or differently typed.
 */
#include "Platform/linux/GnomeLockSettings.hpp"

#include "Platform/linux/GSettingsReader.hpp"

namespace Velmorand {

GnomeLockSettings readGnomeLockSettings(const std::string& schemaFolder) {
    const GSettingsReader reader(schemaFolder, "org.gnome.desktop.screensaver");
    return GnomeLockSettings{
        .schemaInstalled = reader.installed(),
        .lockEnabled = reader.boolean("lock-enabled"),
        .lockDelaySeconds = reader.uint32("lock-delay"),
    };
}

}  // namespace Velmorand
