/*
 * Starts a dbus-daemon of the test's own in a temporary folder and starts fake services as child
 * processes connected to it. The constructor writes a config file, spawns the daemon with its
 * address printed onto a pipe, reads that line and opens the control connection; a step that fails
 * records its reason in unavailable_ and stops there. startMock builds on startPython, which
 * builds on startProcess; that refuses once unavailable_ is set and waits for a bus name when
 * given one. The destructor disconnects every named connection, stops the started processes newest
 * first, then the daemon, and removes the folder.
 */
#include "platform/PrivateBus.hpp"

#include "platform/TestProcess.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace Velmorand::test {

namespace {

// Limit both for the daemon to print its address and for a service to take its name.
constexpr auto startLimit = std::chrono::seconds(20);

// Allows everything: the fakes take the names of system services, which a real system bus
// reserves for root.
constexpr const char* busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The child's environment: ours, with both buses pointing at the private one.
std::vector<std::string> childEnvironment(const std::string& address) {
    // Inherited bus addresses are dropped so a child cannot reach the machine's buses, and the
    // given address is set for both. The daemon itself gets an empty one.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("DBUS_SYSTEM_BUS_ADDRESS=") || text.starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
        entries.emplace_back(text);
    }
    entries.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address);
    entries.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    return entries;
}

}  // namespace

PrivateBus::PrivateBus() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) {
        unavailable_ = "dbus-daemon is not installed (scripts/install-deps installs it)";
        return;
    }
    folder_ = makeTemporaryFolder("velmorand-bus");
    const std::string config = folder_ + "/bus.conf";
    {
        std::string text = busConfig;
        // 8 is the length of "@FOLDER@"; the daemon then makes its listening socket inside the
        // folder.
        text.replace(text.find("@FOLDER@"), 8, folder_);
        std::ofstream(config) << text;
    }
    int pipeFds[2];
    // O_CLOEXEC closes both ends in any program exec'd.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        unavailable_ = "no pipe for the bus address";
        return;
    }
    // The daemon prints its address on its standard output, the pipe's writing end.
    auto started = spawnProcess(
        {"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=1", "--config-file=" + config},
        childEnvironment(""), pipeFds[1], folder_ + "/daemon.log");
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        unavailable_ = "dbus-daemon did not start";
        return;
    }
    daemon_ = *started;
    // Waits up to startLimit for the daemon's first line, its address.
    const auto line = readLine(pipeFds[0], startLimit);
    ::close(pipeFds[0]);
    if (!line) {
        unavailable_ = "dbus-daemon gave no address: " + logTail(folder_ + "/daemon.log");
        return;
    }
    address_ = *line;
    // Connecting comes last; when it fails, address_ is already set while unavailable_ explains
    // why.
    control_ = connect();
    if (!control_.isConnected()) unavailable_ = "cannot connect to the private bus " + address_;
}

PrivateBus::~PrivateBus() {
    // Connections are dropped by name before the processes they talk to are stopped.
    for (const auto& name : connectionNames_) QDBusConnection::disconnectFromBus(name);
    // Newest first, the reverse of the order they were started in.
    for (auto it = started_.rbegin(); it != started_.rend(); ++it) stop(*it);
    // daemon_ stays -1 unless the daemon started.
    if (daemon_ > 0) stop(daemon_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Qt tells named connections apart by name. The static counter is shared by every PrivateBus in
// the process, so names run velmorand-test-bus-1, -2 and so on; each is kept for the destructor.
QDBusConnection PrivateBus::connect() {
    static std::atomic<int> counter{0};
    const auto name = QStringLiteral("velmorand-test-bus-%1").arg(++counter);
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
}

std::optional<pid_t> PrivateBus::startMock(const std::vector<std::string>& arguments, const QString& name) {
    std::vector<std::string> command{"-m", "dbusmock"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return startPython(command, name);
}

std::optional<pid_t> PrivateBus::startPython(const std::vector<std::string>& arguments, const QString& name) {
    // Tries the import in a shell and sets unavailable_ when it fails.
    if (std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0) {
        unavailable_ = "python3-dbusmock is not installed (scripts/install-deps installs it)";
        return std::nullopt;
    }
    std::vector<std::string> command{"/usr/bin/python3"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return startProcess(command, name);
}

std::optional<pid_t> PrivateBus::startProcess(const std::vector<std::string>& command, const QString& name) {
    // Once any start has failed, each later start returns none at once.
    if (unavailable_) return std::nullopt;
    // Numbered by the processes still tracked, as process-0.log for the first.
    const std::string log = folder_ + "/process-" + std::to_string(started_.size()) + ".log";
    auto pid = spawnProcess(command, childEnvironment(address_), -1, log);
    if (!pid) {
        unavailable_ = command.front() + " did not start";
        return std::nullopt;
    }
    // Tracked before the wait, so the destructor stops it even when the name never appears.
    started_.push_back(*pid);
    if (!name.isEmpty() && !waitForName(name, *pid)) {
        unavailable_ = command.front() + " did not take " + name.toStdString() + ": " + logTail(log);
        return std::nullopt;
    }
    return pid;
}

bool PrivateBus::waitForName(const QString& name, pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < end) {
        // Polls every 20 ms; a process that has exited is no longer tracked and fails the wait at
        // once.
        if (control_.interface()->isServiceRegistered(name).value()) return true;
        if (processExited(pid)) {
            started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PrivateBus::stop(pid_t pid) {
    // Untracked first, so the destructor does not stop it a second time.
    started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
    stopProcess(pid);
}

QDBusMessage PrivateBus::call(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QList<QVariant>& arguments) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to 10,000 ms.
    auto reply = control_.call(message, QDBus::Block, 10'000);
    // An error reply fails the test but is still returned.
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << method.toStdString() << ": " << reply.errorName().toStdString() << " " << reply.errorMessage().toStdString();
    return reply;
}

}  // namespace Velmorand::test
