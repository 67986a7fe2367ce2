#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "Platform/linux/DBusNames.hpp"

class QObject;

namespace Velmorand::bluez {

// A call to one of BlueZ's objects.
QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments = {});

// Connects, reads and notification switches wait on the radio and on the phone: as long as
// D-Bus's default wait, not the ordinary one.
constexpr int radioTimeoutMs = 25'000;

}  // namespace Velmorand::bluez

namespace Velmorand {

// `callAsync` with the radio's time-out.
void radioCall(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done);

}  // namespace Velmorand
