#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmorand {

// Where the desktop keeps its animation settings; the tests give folders of their own.
struct DesktopMotionPlaces {
    std::string schemaFolder;                // GSettings schemas; empty: GLib's own
    std::vector<std::string> configFolders;  // searched for kdeglobals, the user's first
};

// The user's config folder, then $XDG_CONFIG_DIRS (else /etc/xdg), as KDE looks through them.
DesktopMotionPlaces standardMotionPlaces();

// Whether the desktop asks for less motion: GNOME's animations switched off (read only where
// its schema is installed), or KDE's animation speed set to 0; otherwise not.
bool desktopReducesMotion(const DesktopMotionPlaces& places);

// AnimationDurationFactor in the [KDE] group of a kdeglobals file's text; none when absent or
// not a number.
std::optional<double> kdeAnimationFactor(std::string_view kdeglobals);

}  // namespace Velmorand
