/*
 * Runs GNOME's idle monitor as a dbusmock process on the private bus. The constructor starts the
 * mock and keeps its pid. `define` then adds the `GetIdletime` method with a given out signature
 * and Python body, and `stop` ends the process.
 */
#include "platform/IdleTimeFakes.hpp"

#include "Platform/linux/DBusNames.hpp"

namespace Velmorand::test {

namespace {

const QString& mutterName = mutter::idleMonitorService;
const QString& mutterPath = mutter::idleMonitorPath;

}  // namespace

FakeMutterIdleMonitor::FakeMutterIdleMonitor(PrivateBus& bus) : bus_(bus) {
    // The service name also serves as the mock's interface; the pid is kept so that `stop` can end
    // this process.
    pid_ = bus.startMock({"--session", mutterName.toStdString(), mutterPath.toStdString(), mutterName.toStdString()},
                         mutterName);
}

void FakeMutterIdleMonitor::define(const std::string& outSignature, const std::string& code) {
    // The empty interface and empty in-signature add `GetIdletime` with no arguments to the mock's
    // main interface.
    bus_.call(mutterName, mutterPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
              {QString(), QStringLiteral("GetIdletime"), QString(), QString::fromStdString(outSignature),
               QString::fromStdString(code)});
}

void FakeMutterIdleMonitor::stop() {
    // Clearing the pid makes a second `stop`, such as the one in the destructor, do nothing.
    if (pid_) bus_.stop(*pid_);
    pid_.reset();
}

}  // namespace Velmorand::test
