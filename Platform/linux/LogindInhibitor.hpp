#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace Velmorand {

// What to ask logind's Inhibit for: the operations ("sleep:shutdown", "idle"), who and why (both
// shown to the user), and the mode ("delay" or "block").
struct LogindInhibitRequest {
    QString what;
    QString who;
    QString why;
    QString mode;
};

// logind's answer: the inhibitor lasts while its file descriptor stays open (here, while any
// copy of `fd` lives). `error` is empty on success.
struct LogindInhibitor {
    QDBusUnixFileDescriptor fd;
    std::string error;

    bool taken() const { return error.empty(); }
};

// Asks logind for an inhibitor; `done` runs on the loop with the answer unless `context` has gone.
void takeLogindInhibitor(QDBusConnection& system, const LogindInhibitRequest& request, QObject& context,
                         std::function<void(LogindInhibitor)> done);

}  // namespace Velmorand
