#include "Platform/linux/BlueZCall.hpp"

#include <utility>

#include "Platform/linux/DBusReply.hpp"

namespace Velmorand::bluez {

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments) {
    auto call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return call;
}

}  // namespace Velmorand::bluez

namespace Velmorand {

void radioCall(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done) {
    callAsync(bus, context, call, std::move(done), bluez::radioTimeoutMs);
}

}  // namespace Velmorand
