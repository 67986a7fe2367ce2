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

// A service that is up answers an ordinary call at once; one that has not within this is stuck.
constexpr int ordinaryCallTimeoutMs = 5'000;

// Sends the call without waiting and runs `done` with the reply, or an error, on a later turn
// of Qt's loop unless `context` has gone by then. Every call answers: a connection that is
// not connected answers org.freedesktop.DBus.Error.Disconnected, and one with no reply within
// the time-out answers org.freedesktop.DBus.Error.NoReply.
void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs = ordinaryCallTimeoutMs);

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
