/*
 * Starts a python3-dbusmock object that plays the session's screen saver service on a private bus,
 * then installs Python bodies for Inhibit, UnInhibit and HeldCookies through the mock's AddMethod.
 * Tests then read state back two ways: HeldCookies reports what the fake still holds, and the
 * mock's own call record shows what was asked of it. refuseInhibit adds Inhibit again, so the body
 * that hands out cookies is replaced by one that raises.
 */
#include "platform/FakePowerServices.hpp"

#include "Platform/linux/DBusNames.hpp"

#include <QDBusArgument>
#include <QDBusVariant>

namespace Velmorand::test {

namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString& screenSaverService = screenSaver::freedesktopService;
const QString& screenSaverPath = screenSaver::freedesktopPath;

}  // namespace

FakeScreenSaver::FakeScreenSaver(PrivateBus& bus) : bus_(bus) {
    pid_ = bus_.startMock({"--session", screenSaverService.toStdString(), screenSaverPath.toStdString(),
                           screenSaverService.toStdString()},
                          screenSaverService);
    // If the mock failed to start, no methods are added and running() reports false.
    if (!pid_) return;
    // The counter and set live on the mock object, and getattr starts them at 0 and empty. The
    // first Inhibit returns 1 and the second returns 2, each joining the held set.
    addMethod("Inhibit", "ss", "u",
              "self.cookie = getattr(self, 'cookie', 0) + 1\n"
              "self.held = getattr(self, 'held', set()) | {self.cookie}\n"
              "ret = dbus.UInt32(self.cookie)");
    // Taking back a cookie that is not held leaves the set unchanged, because set difference
    // ignores absent members.
    addMethod("UnInhibit", "u", "", "self.held = getattr(self, 'held', set()) - {int(args[0])}");
    addMethod("HeldCookies", "", "au", "ret = dbus.Array(sorted(getattr(self, 'held', set())), signature='u')");
}

std::vector<unsigned> FakeScreenSaver::heldCookies() {
    const auto reply = bus_.call(screenSaverService, screenSaverPath, screenSaverService, "HeldCookies");
    std::vector<unsigned> cookies;
    // A reply without exactly one argument, such as an error reply, gives an empty list.
    if (reply.arguments().size() == 1) {
        for (const auto cookie : qdbus_cast<QList<uint>>(reply.arguments().front())) cookies.push_back(cookie);
    }
    return cookies;
}

std::vector<std::string> FakeScreenSaver::inhibitCalls() {
    std::vector<std::string> texts;
    for (const auto& arguments : mockCalls(bus_, screenSaverService, screenSaverPath, "Inhibit")) {
        QStringList parts;
        for (const auto& argument : arguments) parts << argument.toString();
        texts.push_back(parts.join(" | ").toStdString());
    }
    return texts;
}

std::vector<unsigned> FakeScreenSaver::unInhibitCalls() {
    std::vector<unsigned> cookies;
    for (const auto& arguments : mockCalls(bus_, screenSaverService, screenSaverPath, "UnInhibit"))
        cookies.push_back(arguments.value(0).toUInt());
    return cookies;
}

void FakeScreenSaver::refuseInhibit() { addMethod("Inhibit", "ss", "u", mockRefusal); }

// AddMethod takes an interface, a name, the in and out signatures and a Python body. Adding a name
// again replaces its body, which refuseInhibit relies on.
void FakeScreenSaver::addMethod(const QString& name, const QString& in, const QString& out, const QString& code) {
    bus_.call(screenSaverService, screenSaverPath, mockInterface, "AddMethod", {"", name, in, out, code});
}

}  // namespace Velmorand::test
