#pragma once

#include <string_view>

#include "VelmorandCore/support/EnumTable.hpp"

namespace Velmorand {

// The desktop's own settings panels that the app sends the user to.
enum class DesktopPanel { bluetooth, screenLock };

// The desktops whose settings app we know how to open at a panel.
enum class DesktopFamily { other, gnome, kde };

// The first desktop of XDG_CURRENT_DESKTOP's list ("ubuntu:GNOME") that we know.
DesktopFamily desktopFamily(std::string_view currentDesktop);

// Opens a panel of the desktop's settings app. Which app and which panel depend on the desktop;
// where none is known the view offers no button, so `canOpen` is asked first.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;
    virtual bool canOpen(DesktopPanel panel) const = 0;
    // Whether the settings app was started.
    virtual bool open(DesktopPanel panel) = 0;
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::DesktopPanel> {
    static constexpr TextCase<Velmorand::DesktopPanel> cases[] = {
        {Velmorand::DesktopPanel::bluetooth, "bluetooth"},
        {Velmorand::DesktopPanel::screenLock, "screenLock"},
    };
};
