#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <functional>

#include "Platform/linux/PolledIdleTime.hpp"

namespace Velmorand {

// Asks an idle-time source with `request` without blocking; `read` turns a reply into an
// answer, and an error reply or no reply within a few seconds is a source not reached. Calls
// still out when the ask goes away are dropped.
IdleAsk dbusIdleAsk(QDBusConnection connection, QDBusMessage request,
                    std::function<IdleAnswer(const QDBusMessage& reply)> read);

}  // namespace Velmorand
