#pragma once

#include <QString>

// The D-Bus names of the services the Linux backends talk to: services, object paths and
// interfaces, spelled once for the backends and their tests.
namespace Velmorand {

namespace dbus {
// The bus daemon itself; its interface is named as the service.
inline const QString daemonService = QStringLiteral("org.freedesktop.DBus");
inline const QString daemonPath = QStringLiteral("/org/freedesktop/DBus");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
}  // namespace dbus

namespace logind {
inline const QString service = QStringLiteral("org.freedesktop.login1");
inline const QString managerPath = QStringLiteral("/org/freedesktop/login1");
inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
inline const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
}  // namespace logind

namespace bluez {
inline const QString service = QStringLiteral("org.bluez");
inline const QString managerPath = QStringLiteral("/org/bluez");
inline const QString agentManagerInterface = QStringLiteral("org.bluez.AgentManager1");
// Also spelled in BlueZAgent's class info, which moc reads as a literal.
inline const QString agentInterface = QStringLiteral("org.bluez.Agent1");
inline const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
inline const QString deviceInterface = QStringLiteral("org.bluez.Device1");
inline const QString gattServiceInterface = QStringLiteral("org.bluez.GattService1");
inline const QString gattCharacteristicInterface = QStringLiteral("org.bluez.GattCharacteristic1");
}  // namespace bluez

// The desktop's screen savers; each takes its calls on an interface named as its service.
namespace screenSaver {
inline const QString gnomeService = QStringLiteral("org.gnome.ScreenSaver");
inline const QString gnomePath = QStringLiteral("/org/gnome/ScreenSaver");
inline const QString freedesktopService = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString freedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");
}  // namespace screenSaver

// Its interface is named as the service.
namespace hostnamed {
inline const QString service = QStringLiteral("org.freedesktop.hostname1");
inline const QString path = QStringLiteral("/org/freedesktop/hostname1");
}  // namespace hostnamed

// GNOME's idle monitor in Mutter; its interface is named as the service.
namespace mutter {
inline const QString idleMonitorService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
inline const QString idleMonitorPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
}  // namespace mutter

}  // namespace Velmorand
