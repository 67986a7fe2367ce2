#include "platform/PrivateBus.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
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

constexpr auto startLimit = std::chrono::seconds(20);
constexpr auto stopLimit = std::chrono::seconds(3);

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

std::string makeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velmorand-bus-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

bool exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The child's environment: ours, with both buses pointing at the private one.
std::vector<std::string> childEnvironment(const std::string& address) {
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

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::optional<pid_t> spawn(std::vector<std::string> command, std::vector<std::string> environment, int outputFd,
                           const std::string& errorLog) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0600);
    if (outputFd < 0) ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    auto argv = pointers(command);
    auto envp = pointers(environment);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::nullopt;
    return pid;
}

std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

PrivateBus::PrivateBus() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) {
        unavailable_ = "dbus-daemon is not installed (scripts/install-deps installs it)";
        return;
    }
    folder_ = makeFolder();
    const std::string config = folder_ + "/bus.conf";
    {
        std::string text = busConfig;
        text.replace(text.find("@FOLDER@"), 8, folder_);
        std::ofstream(config) << text;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        unavailable_ = "no pipe for the bus address";
        return;
    }
    // The daemon prints its address on its standard output, the pipe's writing end.
    auto started = spawn({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                          "--config-file=" + config},
                         childEnvironment(""), pipeFds[1], folder_ + "/daemon.log");
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        unavailable_ = "dbus-daemon did not start";
        return;
    }
    daemon_ = *started;
    std::string line;
    const auto end = std::chrono::steady_clock::now() + startLimit;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd poller{pipeFds[0], POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0) continue;
        char buffer[512];
        const auto got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (line.find('\n') == std::string::npos) {
        unavailable_ = "dbus-daemon gave no address: " + tail(folder_ + "/daemon.log");
        return;
    }
    address_ = line.substr(0, line.find('\n'));
    control_ = connect();
    if (!control_.isConnected()) unavailable_ = "cannot connect to the private bus " + address_;
}

PrivateBus::~PrivateBus() {
    for (const auto& name : connectionNames_) QDBusConnection::disconnectFromBus(name);
    for (auto it = started_.rbegin(); it != started_.rend(); ++it) stop(*it);
    if (daemon_ > 0) stop(daemon_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

QDBusConnection PrivateBus::connect() {
    static std::atomic<int> counter{0};
    const auto name = QStringLiteral("velmorand-test-bus-%1").arg(++counter);
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
}

std::optional<pid_t> PrivateBus::startMock(const std::vector<std::string>& arguments, const QString& name) {
    if (std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0) {
        unavailable_ = "python3-dbusmock is not installed (scripts/install-deps installs it)";
        return std::nullopt;
    }
    std::vector<std::string> command{"/usr/bin/python3", "-m", "dbusmock"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return startProcess(command, name);
}

std::optional<pid_t> PrivateBus::startProcess(const std::vector<std::string>& command, const QString& name) {
    if (unavailable_) return std::nullopt;
    const std::string log = folder_ + "/process-" + std::to_string(started_.size()) + ".log";
    auto pid = spawn(command, childEnvironment(address_), -1, log);
    if (!pid) {
        unavailable_ = command.front() + " did not start";
        return std::nullopt;
    }
    started_.push_back(*pid);
    if (!name.isEmpty() && !waitForName(name, *pid)) {
        unavailable_ = command.front() + " did not take " + name.toStdString() + ": " + tail(log);
        return std::nullopt;
    }
    return pid;
}

bool PrivateBus::waitForName(const QString& name, pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (control_.interface()->isServiceRegistered(name).value()) return true;
        if (exited(pid)) {
            started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PrivateBus::stop(pid_t pid) {
    started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
    if (exited(pid)) return;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + stopLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (exited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

QDBusMessage PrivateBus::call(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QList<QVariant>& arguments) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto reply = control_.call(message, QDBus::Block, 10'000);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << method.toStdString() << ": " << reply.errorName().toStdString() << " " << reply.errorMessage().toStdString();
    return reply;
}

}  // namespace Velmorand::test
