/*
 * Sends D-Bus calls without waiting and turns error replies into one log line.
 */
#include "Platform/linux/DbusReply.hpp"

#include <QDBusPendingCallWatcher>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

// With no time-out given, asyncCall uses Qt's default, and the reply arrives through a watcher
// that the context owns.
void callAsync(QDBusConnection& bus, const QDBusMessage& call, QObject& context,
               std::function<void(const QDBusMessage& reply)> done) {
    // Owned by the context, so a reply that comes after it is dropped.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

std::string errorText(const QDBusMessage& reply) {
    // The name and the message are always joined with ": ", even when the message is empty.
    return oneLine((reply.errorName() + ": " + reply.errorMessage()).toStdString());
}

}  // namespace Velmorand
