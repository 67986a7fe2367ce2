#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <string>

namespace Velmorand {

// Sends the call without waiting and runs `done` with the reply (or the error) on the loop,
// unless `context` has gone by then.
void callAsync(QDBusConnection& bus, const QDBusMessage& call, QObject& context,
               std::function<void(const QDBusMessage& reply)> done);

// An error reply in one line for the log: its name and message.
std::string errorText(const QDBusMessage& reply);

}  // namespace Velmorand
