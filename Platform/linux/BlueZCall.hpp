#pragma once

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

#include "Platform/linux/DBusNames.hpp"

namespace Velmorand::bluez {

// A call to one of BlueZ's objects.
QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments = {});

}  // namespace Velmorand::bluez
