#pragma once

#include <QDBusConnection>
#include <QString>
#include <vector>

namespace Velmorand::test {

// Connections to a bus address that leads nowhere, as a stale DBUS_SESSION_BUS_ADDRESS from
// tmux, screen, sudo or ssh gives a backend. Each is closed when this ends.
class DeadBus {
public:
    DeadBus() = default;
    ~DeadBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
    }
    DeadBus(const DeadBus&) = delete;
    DeadBus& operator=(const DeadBus&) = delete;

    QDBusConnection connect() {
        names_.push_back(QStringLiteral("velmorand-dead-bus-%1").arg(++connections()));
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/velmorand/bus"), names_.back());
    }

private:
    // Qt keeps connections by name for the whole process.
    static int& connections() {
        static int made = 0;
        return made;
    }

    std::vector<QString> names_;
};

}  // namespace Velmorand::test
