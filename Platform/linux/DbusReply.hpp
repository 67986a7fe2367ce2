#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <string>

namespace Velmorand {

// Sends the call without waiting and runs `done` with the reply (or the error) on Qt's loop,
// unless `context` has gone by then. A negative time-out is D-Bus's default (25 s).
void callAsync(QDBusConnection& bus, QObject& context, const QDBusMessage& call,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs = -1);

// An error reply in one line for the log: its name and message.
std::string errorText(const QDBusMessage& reply);

}  // namespace Velmorand
