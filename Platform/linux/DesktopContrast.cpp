/*
 * Reports GNOME's accessibility high-contrast switch, false when its schema or key is missing or
 * is not a boolean.
 */
#include "Platform/linux/DesktopContrast.hpp"

#include "Platform/linux/GSettingsReader.hpp"

namespace Velmorand {

bool desktopHighContrast(const std::string& schemaFolder) {
    const GSettingsReader gnome(schemaFolder, "org.gnome.desktop.a11y.interface");
    return gnome.boolean("high-contrast").value_or(false);
}

}  // namespace Velmorand
