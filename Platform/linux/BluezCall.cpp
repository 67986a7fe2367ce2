/*
 * Builds method calls addressed to the BlueZ service and sends them asynchronously, so each reply,
 * error or time-out goes to a callback that runs while the context object lives.
 */
#include "Platform/linux/BluezCall.hpp"

#include <QDBusPendingCallWatcher>
#include <QObject>
#include <utility>

namespace Velmorand::bluez {

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments) {
    auto call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return call;
}

void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> handle, int timeoutMs) {
    // The watcher is a child of context, so destroying context before the reply also destroys the
    // watcher, and the callback never runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context, [watcher, handle = std::move(handle)] {
        // The reply is read before the deferred deletion takes effect. Deleting the watcher at
        // once would destroy it while it is still emitting its signal.
        watcher->deleteLater();
        handle(watcher->reply());
    });
}

}  // namespace Velmorand::bluez
