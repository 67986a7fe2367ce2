#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Lifetime.hpp"
#include "Velmorand/shell/MenuBarImage.hpp"
#include "Velmorand/shell/qt/MenuBarArtwork.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The app's icon in the desktop's tray (a StatusNotifierItem where the desktop has a watcher for
// them): the tray icon model's image, its label as the tooltip, a click that opens the settings
// window and a menu to open or quit the app. The showMenuBarIcon setting shows or hides it.
class TrayIcon {
public:
    // All of it outlives the tray icon.
    struct Sources {
        const VelmorandCore::Observable<MenuBarImage>& image;
        const VelmorandCore::Observable<std::string>& label;
        const VelmorandCore::Observable<bool>& shown;
    };

    struct Actions {
        std::function<void()> showSettingsWindow;
        std::function<void()> quit;
    };

    TrayIcon(Sources sources, Actions actions);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Whether the desktop has a tray to show the icon in. Without one nothing else leads to the
    // settings window, so the caller opens it at launch and when the app is activated again.
    bool hasTray() const;

    // Puts the spoken label on the tray's item (the host reads the tooltip out); the function
    // does nothing once the tray icon is gone, so the icon model may outlive it.
    std::function<void(const std::string&)> labelTarget();

private:
    Actions actions_;
    MenuBarArtwork artwork_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    std::vector<VelmorandCore::Subscription> subscriptions_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
