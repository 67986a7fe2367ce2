#pragma once

#include <sys/types.h>

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemLog.hpp"
#include "Platform/linux/LogindSessionLock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// The argument lists of every call of `method` that a python3-dbusmock object saw, oldest first.
std::vector<QVariantList> mockCalls(PrivateBus& bus, const QString& service, const QString& path,
                                    const QString& method);

// python3-dbusmock's logind template on a private bus, scripted the way logind and the
// desktop's locker would behave.
class FakeLogind {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");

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

private:
    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

class RecordingLog final : public SystemLog {
public:
    void info(std::string_view, std::string_view, std::string_view text) override { lines.emplace_back(text); }
    bool has(std::string_view part) const;
    std::vector<std::string> lines;
};

// What LogindSessionLock runs on in the tests: a private bus with fake logind, Qt's loop, a log.
struct LogindScene {
    PrivateBus bus;
    FakeLogind logind{bus};
    QtMainLoop loop;
    RecordingLog log;

    // Why the scene cannot run here; none when it can.
    std::optional<std::string> unavailable() const;
    // The backend, once it has looked up its session (it logs the outcome).
    std::unique_ptr<LogindSessionLock> start(LogindSessionLock::Environment environment);
};

}  // namespace Velmorand::test
