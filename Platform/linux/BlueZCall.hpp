#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QObject;

namespace Velmorand::bluez {

inline const QString service = QStringLiteral("org.bluez");
inline const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
inline const QString deviceInterface = QStringLiteral("org.bluez.Device1");
inline const QString gattServiceInterface = QStringLiteral("org.bluez.GattService1");
inline const QString gattCharacteristicInterface = QStringLiteral("org.bluez.GattCharacteristic1");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A call to one of BlueZ's objects.
QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments = {});

}  // namespace Velmorand::bluez
