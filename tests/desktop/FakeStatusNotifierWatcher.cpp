#include "desktop/FakeStatusNotifierWatcher.hpp"

#include <QDBusArgument>
#include <QDBusVariant>
#include <map>

namespace Velmorand::test {

namespace {

const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString path = QStringLiteral("/StatusNotifierWatcher");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(PrivateBus& bus) : bus_(bus) {
    pid_ = bus_.startMock({"--session", service.toStdString(), path.toStdString(), service.toStdString()}, service);
    if (!pid_) return;
    const std::map<QString, QVariant> properties{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                                                 {QStringLiteral("ProtocolVersion"), 0}};
    for (const auto& [name, value] : properties) {
        bus_.call(service, path, mockInterface, QStringLiteral("AddProperty"),
                  {QString(), name, QVariant::fromValue(QDBusVariant(value))});
    }
    bus_.call(service, path, mockInterface, QStringLiteral("AddMethod"),
              {QString(), QStringLiteral("RegisterStatusNotifierItem"), QStringLiteral("s"), QString(), QString()});
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    if (pid_) bus_.stop(*pid_);
}

std::vector<QString> FakeStatusNotifierWatcher::registeredItems() {
    std::vector<QString> items;
    if (!pid_) return items;
    const auto reply = bus_.call(service, path, mockInterface, QStringLiteral("GetMethodCalls"),
                                 {QStringLiteral("RegisterStatusNotifierItem")});
    if (reply.arguments().size() != 1) return items;
    const auto calls = reply.arguments().front().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> time >> arguments;
        calls.endStructure();
        if (arguments.size() == 1) items.push_back(arguments.front().toString());
    }
    calls.endArray();
    return items;
}

}  // namespace Velmorand::test
