#include "Platform/linux/DBusReply.hpp"

#include <QDBusPendingCallWatcher>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs) {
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
