/*
 * Reads logind's idle hint from the system bus and turns it into an idle time. logindIdleAsk
 * builds one Properties.GetAll call on the manager and hands it to dbusIdleAsk together with a
 * reader. The reader checks each reply for a property map and pulls out both properties.
 * idleFromHint then turns the hint's monotonic start into an idle span at the clock's uptime.
 */
#include "Platform/linux/LogindIdleHint.hpp"

#include <QDBusArgument>
#include <QVariantMap>

#include "Platform/linux/DBusIdleAsk.hpp"
#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

using VelmorandCore::Seconds;
using VelmorandCore::Uptime;

namespace {

// Without a Boolean `IdleHint` and an `IdleSinceHintMonotonic` it is not logind.
IdleAnswer readIdleHint(const QDBusMessage& reply, Uptime now) {
    // A matching signature also means exactly one argument, so front() below always has one to
    // read.
    if (reply.signature() != QLatin1String("a{sv}")) return {};
    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().front());
    const auto hint = dbusValue<bool>(properties.value(QStringLiteral("IdleHint")));
    const auto since = dbusValue<qulonglong>(properties.value(QStringLiteral("IdleSinceHintMonotonic")));
    if (!hint || !since) return {};
    // Unlike the empty answer above, this one says logind replied, even when idleFromHint gives no
    // idle time because the hint is off.
    return {true, idleFromHint(*hint, *since, now)};
}

}  // namespace

IdleAsk logindIdleAsk(QDBusConnection systemBus, const Clock& clock) {
    // Both properties in one reply, so the hint and its start belong together.
    auto request = QDBusMessage::createMethodCall(logind::service, logind::managerPath, dbus::propertiesInterface,
                                                  QStringLiteral("GetAll"));
    request << logind::managerInterface;
    return dbusIdleAsk(std::move(systemBus), std::move(request),
                       [clock = &clock](const QDBusMessage& reply) { return readIdleHint(reply, clock->uptime()); });
}

std::optional<Seconds> idleFromHint(bool hint, std::uint64_t sinceMicroseconds, Uptime now) {
    // A start of 0 counts as unset.
    if (!hint || sinceMicroseconds == 0) return std::nullopt;
    const auto since = VelmorandCore::uptimeAt(static_cast<double>(sinceMicroseconds) / 1e6);
    if (since > now) return std::nullopt;
    // Example: a start of 5,000,000 µs is 5 s of uptime, so with now at 65 s the idle time is 60
    // s.
    return now - since;
}

}  // namespace Velmorand
