/*
 * Starts a dbusmock process on the private session bus, whose service, object path and main
 * interface all come from the given service and path. It gives that object two methods written in
 * Python. GetActive returns an 'active' attribute that reads False until it is set. ChangeActive
 * stores the new state and emits ActiveChanged. setActive drives each change through ChangeActive.
 */
#include "platform/FakeActiveScreenSaver.hpp"

namespace Velmorand::test {

namespace {

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

}  // namespace

FakeActiveScreenSaver::FakeActiveScreenSaver(PrivateBus& bus, const QString& service, const QString& path)
    : bus_(bus), service_(service), path_(path) {
    // Without a bus or a started mock, no methods are added and running() stays false.
    if (bus_.unavailable()) return;
    pid_ = bus_.startMock({"--session", service.toStdString(), path.toStdString(), service.toStdString()}, service);
    if (!pid_) return;
    bus_.call(service_, path_, mockInterface, QStringLiteral("AddMethod"),
              {QString(), QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
               QStringLiteral("ret = getattr(self, 'active', False)")});
    // The fake's own: what the locker does when the user locks or unlocks.
    bus_.call(
        service_, path_, mockInterface, QStringLiteral("AddMethod"),
        {QString(), QStringLiteral("ChangeActive"), QStringLiteral("b"), QString(),
         QStringLiteral("self.active = bool(args[0]); self.EmitSignal('', 'ActiveChanged', 'b', [self.active])")});
}

void FakeActiveScreenSaver::setActive(bool active) {
    // ChangeActive was added with an empty interface, which puts it on the mock's main interface;
    // that interface was given the service's name, so the service name is used as the interface
    // here.
    bus_.call(service_, path_, service_, QStringLiteral("ChangeActive"), {active});
}

}  // namespace Velmorand::test
