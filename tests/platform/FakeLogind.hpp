#pragma once

#include <sys/types.h>

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/LogindSessionLock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// A dbusmock method body that answers with an error.
inline const QString mockRefusal = QStringLiteral(
    "raise dbus.exceptions.DBusException('refused by the test', name='org.freedesktop.DBus.Error.AccessDenied')");

// The argument lists of every call of `method` that a python3-dbusmock object saw, oldest first,
// variants unwrapped.
std::vector<QVariantList> mockCalls(PrivateBus& bus, const QString& service, const QString& path,
                                    const QString& method);

// One row of logind's ListInhibitors.
struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
    bool operator==(const Inhibitor&) const = default;
};

// python3-dbusmock's logind template on a private bus, scripted the way logind and the
// desktop's locker would behave. Its Inhibit hands out one end of a pipe and lists the
// inhibitor until every copy of that end is closed, so ListInhibitors shows whether we closed ours.
class FakeLogind {
public:
    static inline const QString& service = logind::service;

    explicit FakeLogind(PrivateBus& bus);

    bool running() const { return pid_.has_value(); }
    // A session of the test's user on seat0, unlocked; returns its object path.
    QString addSession(const QString& id);
    // What the desktop's locker does on its own: the user locked or unlocked the screen.
    void setLockedHint(const QString& session, bool locked);
    // The desktop's locker answers the session's Lock request by locking.
    void lockerAnswersLock(const QString& session);
    // Sessions logind finds for this process, and the user's display session.
    void sessionOfThisProcessIs(const QString& session);
    void userDisplayIs(const QString& id, const QString& session);
    std::vector<QVariantList> calls(const QString& path, const QString& method) {
        return mockCalls(bus_, service, path, method);
    }

    std::vector<Inhibitor> inhibitors();
    // Those of one mode ("delay", "block") taken by Velmorand.
    std::vector<Inhibitor> ours(const std::string& mode);
    std::size_t inhibitCallCount();
    void prepareForSleep(bool starting) { emitManagerSignal("PrepareForSleep", starting); }
    void prepareForShutdown(bool starting) { emitManagerSignal("PrepareForShutdown", starting); }
    // Inhibit answers with an error from now on.
    void refuseInhibitors();

private:
    void emitManagerSignal(const QString& name, bool starting);

    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

// What LogindSessionLock runs on in the tests: a private bus with fake logind, Qt's loop, a log.
struct LogindScene {
    PrivateBus bus;
    FakeLogind logind{bus};
    QtMainLoop loop;
    LogLines log;

    // Why the scene cannot run here; none when it can.
    std::optional<std::string> unavailable() const;
    // The backend, once it has looked up its session (it logs the outcome).
    std::unique_ptr<LogindSessionLock> start(LogindSessionLock::Environment environment);
};

}  // namespace Velmorand::test
