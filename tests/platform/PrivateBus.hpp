#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

namespace Velmorand::test {

// A D-Bus daemon of the test's own, never the machine's buses, and the fake services started
// on it. Serves as the system bus and the session bus alike: every service name is ours to take.
// Everything it started is stopped by process id when it ends.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Why the bus could not start (a tool not installed); none when it runs.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    const std::string& address() const { return address_; }

    // A new connection to the bus, as a backend would be given it; closed with the bus.
    QDBusConnection connect();
    // The test's own connection, for scripting the fakes.
    QDBusConnection& control() { return control_; }

    // Starts python3-dbusmock on this bus with the arguments (after "-m dbusmock") and waits
    // until it owns `name`. Returns its process id; none (with the reason in `unavailable`)
    // when it did not come up.
    std::optional<pid_t> startMock(const std::vector<std::string>& arguments, const QString& name);
    // Starts python3 on this bus with the arguments, once python3-dbusmock and with it Python's
    // D-Bus module are found; the reason in `unavailable` when they are not.
    std::optional<pid_t> startPython(const std::vector<std::string>& arguments, const QString& name = {});
    // Starts any program with this bus as its system and session bus; waits for `name` when given.
    std::optional<pid_t> startProcess(const std::vector<std::string>& command, const QString& name = {});
    // Stops one started process (SIGTERM, then SIGKILL after a while) and reaps it.
    void stop(pid_t pid);

    // A blocking call for the test's own scripting; fails the test on an error reply.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {});

private:
    bool waitForName(const QString& name, pid_t pid);

    std::optional<std::string> unavailable_;
    std::string folder_;
    std::string address_;
    pid_t daemon_ = -1;
    std::vector<pid_t> started_;
    std::vector<QString> connectionNames_;
    QDBusConnection control_{QString()};
};

}  // namespace Velmorand::test
