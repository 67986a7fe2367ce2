/*
 * Builds an idle-time query for GNOME's idle monitor: a `GetIdletime` method call on the session
 * bus, handed to the shared D-Bus asker together with a reader that turns the reply into seconds.
 */
#include "Platform/linux/MutterIdleMonitor.hpp"

#include "Platform/linux/DBusIdleAsk.hpp"
#include "Platform/linux/DBusNames.hpp"

namespace Velmorand {

namespace {

// A reply of another shape is not the monitor.
IdleAnswer readIdletime(const QDBusMessage& reply) {
    // Only a reply carrying a single unsigned 64-bit value ("t") is read; any other shape returns
    // a default IdleAnswer.
    if (reply.signature() != QLatin1String("t")) return {};
    const auto milliseconds = reply.arguments().front().toULongLong();
    // The division is done in double so fractions survive: 2500 milliseconds become 2.5 seconds.
    return {true, VelmorandCore::Seconds(static_cast<double>(milliseconds) / 1000.0)};
}

}  // namespace

IdleAsk mutterIdleAsk(QDBusConnection sessionBus) {
    auto request = QDBusMessage::createMethodCall(mutter::idleMonitorService, mutter::idleMonitorPath,
                                                  mutter::idleMonitorService, QStringLiteral("GetIdletime"));
    return dbusIdleAsk(std::move(sessionBus), std::move(request), readIdletime);
}

}  // namespace Velmorand
