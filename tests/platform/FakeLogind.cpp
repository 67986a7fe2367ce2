/*
 * Drives dbusmock's logind template on the private system bus, starts it, and replaces its GetUser
 * with a version that builds the user path. The helpers add sessions, set hints and the user's
 * Display, and swap in manager or session methods whose bodies are Python. They also read back the
 * active inhibitors and the calls the mock recorded. LogindScene starts a LogindSessionLock on two
 * fresh connections and waits until that lock logs the end of its session lookup.
 */
#include "platform/FakeLogind.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
using logind::managerInterface;
using logind::managerPath;

// The single argument of a reply, as the argument reader of its container.
QDBusArgument onlyArgument(const QDBusMessage& reply) {
    // A reply with no arguments, or with several, such as an error reply, gives an empty reader.
    if (reply.arguments().size() != 1) return {};
    return reply.arguments().front().value<QDBusArgument>();
}

QString userPath() { return QStringLiteral("/org/freedesktop/login1/user/%1").arg(::getuid()); }

}  // namespace

// GetMethodCalls answers with an array of (timestamp, arguments) structures. The timestamps are
// dropped, and arguments wrapped as D-Bus variants are unwrapped so tests can compare plain
// values.
std::vector<QVariantList> mockCalls(PrivateBus& bus, const QString& service, const QString& path,
                                    const QString& method) {
    const auto reply = bus.call(service, path, mockInterface, QStringLiteral("GetMethodCalls"), {method});
    std::vector<QVariantList> calls;
    const auto list = onlyArgument(reply);
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        for (auto& argument : arguments) {
            if (argument.canConvert<QDBusVariant>()) argument = argument.value<QDBusVariant>().variant();
        }
        calls.push_back(arguments);
    }
    list.endArray();
    return calls;
}

FakeLogind::FakeLogind(PrivateBus& bus) : bus_(bus) {
    // The mock is started only when the bus exists, so pid_ stays empty without one.
    if (!bus.unavailable()) pid_ = bus.startMock({"--system", "--template", "logind"}, service);
    if (!pid_) return;
    // The template's own GetUser adds the number to a text, which Python refuses.
    bus.call(service, managerPath, mockInterface, QStringLiteral("AddMethod"),
             {managerInterface, QStringLiteral("GetUser"), QStringLiteral("u"), QStringLiteral("o"),
              QStringLiteral("ret = '/org/freedesktop/login1/user/%d' % args[0]")});
}

QString FakeLogind::addSession(const QString& id) {
    const auto reply =
        bus_.call(service, managerPath, mockInterface, QStringLiteral("AddSession"),
                  {id, QStringLiteral("seat0"), static_cast<quint32>(::getuid()), QStringLiteral("tester"), true});
    return reply.arguments().value(0).toString();
}

void FakeLogind::setLockedHint(const QString& session, bool locked) {
    bus_.call(service, session, logind::sessionInterface, QStringLiteral("SetLockedHint"), {locked});
}

void FakeLogind::lockerAnswersLock(const QString& session) {
    // The new Lock emits the session's Lock signal and then sets LockedHint to true, which is what
    // a locker does when asked to lock.
    bus_.call(
        service, session, mockInterface, QStringLiteral("AddMethod"),
        {QString(), QStringLiteral("Lock"), QString(), QString(),
         QStringLiteral(
             "self.EmitSignal('', 'Lock', '', []); self.UpdateProperties('', {'LockedHint': dbus.Boolean(True)})")});
}

void FakeLogind::sessionOfThisProcessIs(const QString& session) {
    // Only this process's own id finds it, as logind does.
    const auto code = QStringLiteral(
                          "if args[0] != %1: raise dbus.exceptions.DBusException('no session', "
                          "name='org.freedesktop.login1.NoSessionForPID')\nret = '%2'")
                          .arg(::getpid())
                          .arg(session);
    bus_.call(service, managerPath, mockInterface, QStringLiteral("AddMethod"),
              {managerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"), code});
}

void FakeLogind::userDisplayIs(const QString& id, const QString& session) {
    // Display is a (so) structure of the session id and its path, built by hand and wrapped in a
    // variant to pass to Set.
    QDBusArgument display;
    display.beginStructure();
    display << id << QDBusObjectPath(session);
    display.endStructure();
    bus_.call(service, userPath(), dbus::propertiesInterface, QStringLiteral("Set"),
              {logind::userInterface, QStringLiteral("Display"),
               QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))});
}

std::vector<Inhibitor> FakeLogind::inhibitors() {
    std::vector<Inhibitor> rows;
    // Each row is (what, who, why, mode, uid, pid). The uid and pid are read so the reader moves
    // past them, and then dropped.
    const auto list = onlyArgument(bus_.call(service, managerPath, managerInterface, "ListInhibitors"));
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        rows.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
    }
    list.endArray();
    return rows;
}

std::vector<Inhibitor> FakeLogind::ours(const std::string& mode) {
    std::vector<Inhibitor> rows;
    for (auto& row : inhibitors()) {
        // Keeps only the rows whose "who" is the program's own name and whose mode matches; rows
        // are moved out of the full list.
        if (row.who == "Velmorand" && row.mode == mode) rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t FakeLogind::inhibitCallCount() {
    return static_cast<std::size_t>(mockCalls(bus_, service, managerPath, "Inhibit").size());
}

void FakeLogind::refuseInhibitors() {
    // Replaces Inhibit, which takes four strings and returns a file descriptor, with a body that
    // refuses the call.
    bus_.call(service, managerPath, mockInterface, "AddMethod",
              {managerInterface, "Inhibit", "ssss", "h", mockRefusal});
}

void FakeLogind::emitManagerSignal(const QString& name, bool starting) {
    // Emits the named manager signal with a single boolean argument.
    bus_.call(service, managerPath, mockInterface, "EmitSignal",
              {managerInterface, name, "b", QVariant::fromValue(QVariantList{starting})});
}

std::optional<std::string> LogindScene::unavailable() const {
    // A missing bus is reported before a logind mock that failed to start.
    if (bus.unavailable()) return bus.unavailable();
    if (!logind.running()) return "dbusmock's logind did not start";
    return std::nullopt;
}

std::unique_ptr<LogindSessionLock> LogindScene::start(LogindSessionLock::Environment environment) {
    // Lines logged before the lock is built do not count, so only a new line ends the wait.
    const auto before = log.lines.size();
    auto session = std::make_unique<LogindSessionLock>(bus.connect(), bus.connect(), loop, log, std::move(environment));
    // If the wait times out, the test is marked failed but the session is still returned.
    EXPECT_TRUE(runQtUntil([&] { return log.lines.size() > before; })) << "the session lookup never ended";
    return session;
}

}  // namespace Velmorand::test
