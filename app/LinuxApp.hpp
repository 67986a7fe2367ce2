#pragma once

#include <QDBusConnection>
#include <memory>

#include "Platform/CardWindow.hpp"
#include "Platform/linux/BlueZCentral.hpp"
#include "Platform/linux/DBusFileRevealer.hpp"
#include "Platform/linux/DBusKeepAwake.hpp"
#include "Platform/linux/FeedUpdater.hpp"
#include "Platform/linux/GetrandomRandomSource.hpp"
#include "Platform/linux/HciRssiSource.hpp"
#include "Platform/linux/JournalSystemLog.hpp"
#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/LinuxDesktopSettings.hpp"
#include "Platform/linux/LinuxIdleTime.hpp"
#include "Platform/linux/LogindSessionLock.hpp"
#include "Platform/linux/LogindSystemEvents.hpp"
#include "Platform/linux/NetlinkNetworkInfo.hpp"
#include "Platform/linux/QtClipboard.hpp"
#include "Platform/linux/QtUrlOpener.hpp"
#include "Platform/linux/SettingsFileStore.hpp"
#include "Platform/linux/XdgAutostartLoginItem.hpp"
#include "Platform/linux/XdgEmailComposer.hpp"
#include "Platform/linux/XdgFileStore.hpp"
#include "Platform/linux/XdgReportFiles.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "app/LaunchOptions.hpp"

namespace Velmorand {

// The app on this computer: the Linux backends, made in the order they need each other, and
// the app model on them. Without a system bus Bluetooth is unavailable and locks fail with the
// session lock's reason; the backends say so themselves.
class LinuxApp {
public:
    LinuxApp(MainLoop& loop, const LaunchOptions& options, AppModel::Windows windows);
    LinuxApp(const LinuxApp&) = delete;
    LinuxApp& operator=(const LinuxApp&) = delete;

    AppModel& model() { return *model_; }
    LogindSystemEvents& systemEvents() { return systemEvents_; }
    SettingsFileStore& settings() { return defaults_; }

private:
    MainLoop& loop_;
    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    LinuxClock clock_;
    JournalSystemLog log_;
    GetrandomRandomSource random_;
    SettingsFileStore defaults_;
    XdgAutostartLoginItem loginItem_;
    XdgFileStore files_;
    LogindSystemEvents systemEvents_;
    BlueZCentral central_;
    HciRssiSource rssi_;
    LogindSessionLock session_;
    std::unique_ptr<CardWindow> card_;  // a window of its own on X11, a notification on Wayland
    LinuxIdleTime idle_;
    DBusKeepAwake keepAwake_;
    NetlinkNetworkInfo network_;
    XdgEmailComposer mail_;
    QtUrlOpener urls_;
    DBusFileRevealer fileRevealer_;
    LinuxDesktopSettings desktopSettings_;
    XdgReportFiles reportFiles_;
    QtClipboard clipboard_;
    std::unique_ptr<FeedUpdater> updater_;
    std::unique_ptr<AppModel> model_;
};

// The heads-up card as this desktop shows it: a window of its own on X11, a notification on Wayland.
std::unique_ptr<CardWindow> desktopCardWindow(QDBusConnection sessionBus);

}  // namespace Velmorand
