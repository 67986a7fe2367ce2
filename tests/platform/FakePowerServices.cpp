#include "platform/FakePowerServices.hpp"

#include <QDBusArgument>
#include <QDBusVariant>

namespace Velmorand::test {

namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

const QString refusal = QStringLiteral(
    "raise dbus.exceptions.DBusException('refused by the test', "
    "name='org.freedesktop.DBus.Error.AccessDenied')");

// The single argument of a reply, as the argument reader of its container.
QDBusArgument onlyArgument(const QDBusMessage& reply) {
    if (reply.arguments().size() != 1) return {};
    return reply.arguments().front().value<QDBusArgument>();
}

}  // namespace

bool LogLines::has(std::string_view text) const {
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

QList<QVariantList> mockCalls(PrivateBus& bus, const QString& service, const QString& path, const QString& method) {
    QList<QVariantList> result;
    const auto list = onlyArgument(bus.call(service, path, mockInterface, "GetMethodCalls", {method}));
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong stamp = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> stamp >> arguments;
        list.endStructure();
        for (auto& argument : arguments) {
            if (argument.canConvert<QDBusVariant>()) argument = argument.value<QDBusVariant>().variant();
        }
        result.push_back(arguments);
    }
    list.endArray();
    return result;
}

FakeLogind::FakeLogind(PrivateBus& bus) : bus_(bus) {
    pid_ = bus_.startMock({"--system", "--template", "logind"}, logindService);
}

std::vector<Inhibitor> FakeLogind::inhibitors() {
    std::vector<Inhibitor> rows;
    const auto list = onlyArgument(bus_.call(logindService, logindPath, logindManager, "ListInhibitors"));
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
        if (row.who == "Velmorand" && row.mode == mode) rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t FakeLogind::inhibitCallCount() {
    return static_cast<std::size_t>(mockCalls(bus_, logindService, logindPath, "Inhibit").size());
}

void FakeLogind::refuseInhibitors() {
    bus_.call(logindService, logindPath, mockInterface, "AddMethod", {logindManager, "Inhibit", "ssss", "h", refusal});
}

void FakeLogind::emitManagerSignal(const QString& name, bool starting) {
    bus_.call(logindService, logindPath, mockInterface, "EmitSignal",
              {logindManager, name, "b", QVariant::fromValue(QVariantList{starting})});
}

FakeScreenSaver::FakeScreenSaver(PrivateBus& bus) : bus_(bus) {
    pid_ = bus_.startMock(
        {"--session", screenSaver.toStdString(), screenSaverPath.toStdString(), screenSaver.toStdString()},
        screenSaver);
    if (!pid_) return;
    addMethod("Inhibit", "ss", "u",
              "self.cookie = getattr(self, 'cookie', 0) + 1\n"
              "self.held = getattr(self, 'held', set()) | {self.cookie}\n"
              "ret = dbus.UInt32(self.cookie)");
    addMethod("UnInhibit", "u", "", "self.held = getattr(self, 'held', set()) - {int(args[0])}");
    addMethod("HeldCookies", "", "au", "ret = dbus.Array(sorted(getattr(self, 'held', set())), signature='u')");
}

std::vector<unsigned> FakeScreenSaver::heldCookies() {
    const auto reply = bus_.call(screenSaver, screenSaverPath, screenSaver, "HeldCookies");
    std::vector<unsigned> cookies;
    if (reply.arguments().size() == 1) {
        for (const auto cookie : qdbus_cast<QList<uint>>(reply.arguments().front())) cookies.push_back(cookie);
    }
    return cookies;
}

std::vector<std::string> FakeScreenSaver::inhibitCalls() {
    std::vector<std::string> texts;
    for (const auto& arguments : mockCalls(bus_, screenSaver, screenSaverPath, "Inhibit")) {
        QStringList parts;
        for (const auto& argument : arguments) parts << argument.toString();
        texts.push_back(parts.join(" | ").toStdString());
    }
    return texts;
}

std::vector<unsigned> FakeScreenSaver::unInhibitCalls() {
    std::vector<unsigned> cookies;
    for (const auto& arguments : mockCalls(bus_, screenSaver, screenSaverPath, "UnInhibit"))
        cookies.push_back(arguments.value(0).toUInt());
    return cookies;
}

void FakeScreenSaver::refuseInhibit() { addMethod("Inhibit", "ss", "u", refusal); }

void FakeScreenSaver::addMethod(const QString& name, const QString& in, const QString& out, const QString& code) {
    bus_.call(screenSaver, screenSaverPath, mockInterface, "AddMethod", {"", name, in, out, code});
}

}  // namespace Velmorand::test
