#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>
#include <string>

namespace Velmorand {

// Sends the call without waiting and runs `done` with the reply (or the error) on Qt's loop,
// unless `context` has gone by then. A negative time-out is D-Bus's default (25 s).
void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs = -1);

// An error reply in one line for the log: its name and message.
std::string errorText(const QDBusMessage& reply);

// Anything but a method's reply: an error, or no answer in time.
inline bool isError(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

// Values come from another program: each is read only in its own D-Bus type, and a value of
// any other type counts as absent (a string RSSI is no reading, not 0 dBm).
template <class T>
std::optional<T> dbusValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return value.value<T>();
}

// An object path's text; empty for a value of any other type.
inline QString objectPathOf(const QVariant& value) {
    return dbusValue<QDBusObjectPath>(value).value_or(QDBusObjectPath()).path();
}

}  // namespace Velmorand
