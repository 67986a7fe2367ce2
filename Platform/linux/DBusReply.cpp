#include "Platform/linux/DBusReply.hpp"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

namespace {

// In words a user can act on: the usual cause is an address left over from another login.
QDBusMessage notConnectedReply(const QDBusConnection& bus, const QDBusMessage& call) {
    const QString why = bus.lastError().isValid() ? bus.lastError().message() : QStringLiteral("no connection");
    return call.createErrorReply(
        QDBusError::Disconnected,
        QStringLiteral("Not connected to the D-Bus bus (%1); check that DBUS_SESSION_BUS_ADDRESS and "
                       "DBUS_SYSTEM_BUS_ADDRESS lead to this login's buses")
            .arg(why));
}

}  // namespace

void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs) {
    // Qt's pending call on such a connection never finishes, so the answer is ours to give.
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            &context, [done = std::move(done), reply = notConnectedReply(bus, call)] { done(reply); },
            Qt::QueuedConnection);
        return;
    }
    // Owned by the context, so a reply that comes after it is dropped.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

std::string errorText(const QDBusMessage& reply) {
    if (reply.errorMessage().isEmpty()) return oneLine(reply.errorName().toStdString());
    return oneLine((reply.errorName() + ": " + reply.errorMessage()).toStdString());
}

}  // namespace Velmorand
