/*
 * Builds a method call to BlueZ's service on the given object, interface and method, with the
 * given arguments set on it.
 */
#include "Platform/linux/BlueZCall.hpp"

namespace Velmorand::bluez {

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments) {
    auto call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return call;
}

}  // namespace Velmorand::bluez
