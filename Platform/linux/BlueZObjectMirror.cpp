/*
 * Keeps a copy of every object BlueZ manages, with its interfaces and properties, and reports
 * changes to one Listener. load() asks GetManagedObjects; signals that arrive meanwhile are held
 * and replayed onto the fresh copy without reports, and then mirrorReset tells the listener to
 * read the copy anew. Once loaded, each watched signal updates the copy and is reported as it
 * comes. A service watcher reloads when org.bluez registers and empties the copy when it leaves,
 * and the loads_ counter makes the reply of a superseded load ignored.
 */
#include "Platform/linux/BlueZObjectMirror.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

namespace {

// a{sa{sv}}: each interface with its properties.
BlueZObjectMirror::Interfaces readInterfaces(const QDBusArgument& argument) {
    // An interface name that appears twice keeps the properties of its last entry.
    BlueZObjectMirror::Interfaces interfaces;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString name;
        QVariantMap properties;
        argument.beginMapEntry();
        argument >> name >> properties;
        argument.endMapEntry();
        interfaces[name] = properties;
    }
    argument.endMap();
    return interfaces;
}

struct WatchedSignal {
    QString path;  // empty: any
    // A reference to a named constant, so that constant must outlive the table.
    const QString& interface;
    QString name;
};

// Property changes on any path: BlueZ's objects come and go.
const WatchedSignal watchedSignals[] = {
    {QStringLiteral("/"), dbus::objectManagerInterface, QStringLiteral("InterfacesAdded")},
    {QStringLiteral("/"), dbus::objectManagerInterface, QStringLiteral("InterfacesRemoved")},
    {QString(), dbus::propertiesInterface, QStringLiteral("PropertiesChanged")},
    {QString(), bluez::deviceInterface, QStringLiteral("Disconnected")},
};

BlueZObjectMirror::Objects readObjects(const QDBusArgument& argument) {
    BlueZObjectMirror::Objects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument.beginMapEntry();
        argument >> path;
        // The interfaces are read between beginMapEntry and endMapEntry, since they are the value
        // of this entry.
        objects[path.path()] = readInterfaces(argument);
        argument.endMapEntry();
    }
    argument.endMap();
    return objects;
}

// These three outcomes are what the central tells apart as BlueZ missing, access refused by the
// bus, or some other failure.
BlueZObjectMirror::Status statusOfError(const QString& name) {
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return BlueZObjectMirror::Status::absent;
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) return BlueZObjectMirror::Status::denied;
    return BlueZObjectMirror::Status::failed;
}

}  // namespace

BlueZObjectMirror::BlueZObjectMirror(QDBusConnection bus, Listener& listener)
    : bus_(std::move(bus)),
      listener_(listener),
      watcher_(new QDBusServiceWatcher(
          bluez::service, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
          this)) {
    // Signals are matched before the first load starts, so any change that arrives during the load
    // is caught and held rather than lost.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &BlueZObjectMirror::onServiceRegistered);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &BlueZObjectMirror::onServiceUnregistered);
    for (const auto& signal : watchedSignals)
        bus_.connect(bluez::service, signal.path, signal.interface, signal.name, this, SLOT(onChange(QDBusMessage)));
    load();
}

// The watcher has this object as its Qt parent and goes with it; only the bus matches need undoing
// here.
BlueZObjectMirror::~BlueZObjectMirror() {
    for (const auto& signal : watchedSignals)
        bus_.disconnect(bluez::service, signal.path, signal.interface, signal.name, this, SLOT(onChange(QDBusMessage)));
}

const QVariantMap* BlueZObjectMirror::properties(const QString& path, const QString& interface) const {
    // Shares the lookup with editableProperties; the result is null when the path or the interface
    // is unknown.
    return const_cast<BlueZObjectMirror*>(this)->editableProperties(path, interface);
}

QVariantMap* BlueZObjectMirror::editableProperties(const QString& path, const QString& interface) {
    const auto object = objects_.find(path);
    if (object == objects_.end()) return nullptr;
    const auto found = object->second.find(interface);
    return found == object->second.end() ? nullptr : &found->second;
}

QVariant BlueZObjectMirror::property(const QString& path, const QString& interface, const QString& name) const {
    const auto* found = properties(path, interface);
    return found ? found->value(name) : QVariant();
}

void BlueZObjectMirror::load() {
    // Each load takes a new number: if load 3 is pending when BlueZ registers again and load 4
    // starts, the reply of load 3 is dropped.
    const auto load = ++loads_;
    status_ = Status::loading;
    // Signals held for an earlier load belong to a copy that is being replaced.
    heldSignals_.clear();
    callAsync(bus_, *this,
              bluez::methodCall(QStringLiteral("/"), dbus::objectManagerInterface, QStringLiteral("GetManagedObjects")),
              [this, load](const QDBusMessage& reply) {
                  if (load == loads_) loaded(reply);
              });
}

void BlueZObjectMirror::loaded(const QDBusMessage& reply) {
    // The copy is emptied on every outcome, so after a failed load the listener sees no objects.
    objects_.clear();
    failure_.clear();
    bluezName_.clear();
    if (isError(reply)) {
        status_ = statusOfError(reply.errorName());
        failure_ = reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
    } else if (reply.signature() == QLatin1String("a{oa{sa{sv}}}")) {
        objects_ = readObjects(reply.arguments().at(0).value<QDBusArgument>());
        // The sender of the reply, as the bus gives it.
        bluezName_ = reply.service();
        status_ = Status::loaded;
        // Held signals are replayed in order of arrival and without reports, since the mirrorReset
        // below makes the listener read the whole copy anyway.
        for (const auto& signal : heldSignals_) apply(signal, Report::no);
    } else {
        status_ = Status::failed;
        failure_ = QStringLiteral("GetManagedObjects answered ") + reply.signature();
    }
    heldSignals_.clear();
    // The listener hears of every outcome, failures included.
    listener_.mirrorReset();
}

void BlueZObjectMirror::onChange(const QDBusMessage& signal) {
    // While absent, denied or failed, signals are dropped; a later load brings the state back.
    if (status_ == Status::loading) {
        heldSignals_.push_back(signal);
    } else if (status_ == Status::loaded) {
        apply(signal, Report::yes);
    }
}

// Only the four watched signals reach here, so anything else is PropertiesChanged.
void BlueZObjectMirror::apply(const QDBusMessage& signal, Report report) {
    if (signal.member() == QLatin1String("InterfacesAdded")) {
        interfacesAdded(signal, report);
    } else if (signal.member() == QLatin1String("InterfacesRemoved")) {
        interfacesRemoved(signal, report);
    } else if (signal.member() == QLatin1String("Disconnected")) {
        deviceDisconnected(signal, report);
    } else {
        propertiesChanged(signal, report);
    }
}

void BlueZObjectMirror::interfacesAdded(const QDBusMessage& signal, Report report) {
    const auto arguments = signal.arguments();
    // A signal of another signature is ignored before its arguments are read.
    if (signal.signature() != QLatin1String("oa{sa{sv}}")) return;
    const auto path = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
    const auto added = readInterfaces(arguments.at(1).value<QDBusArgument>());
    QStringList names;
    for (const auto& [name, properties] : added) {
        // Interfaces of an object already known are merged in, replacing the properties of one
        // with the same name.
        objects_[path][name] = properties;
        names.append(name);
    }
    if (report == Report::yes) listener_.interfacesAdded(path, names);
}

void BlueZObjectMirror::interfacesRemoved(const QDBusMessage& signal, Report report) {
    const auto arguments = signal.arguments();
    if (signal.signature() != QLatin1String("oas")) return;
    const auto path = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
    const auto object = objects_.find(path);
    // Removal for a path not in the copy is ignored.
    if (object == objects_.end()) return;
    Interfaces removed;
    for (const auto& name : qdbus_cast<QStringList>(arguments.at(1))) {
        const auto found = object->second.find(name);
        if (found == object->second.end()) continue;
        removed.insert(*found);
        object->second.erase(found);
    }
    // An object is erased once its last interface goes.
    if (object->second.empty()) objects_.erase(object);
    // The listener hears only of interfaces the copy actually held.
    if (!removed.empty() && report == Report::yes) listener_.interfacesRemoved(path, removed);
}

void BlueZObjectMirror::propertiesChanged(const QDBusMessage& signal, Report report) {
    const auto arguments = signal.arguments();
    if (signal.signature() != QLatin1String("sa{sv}as")) return;
    const auto interface = arguments.at(0).toString();
    auto* properties = editableProperties(signal.path(), interface);
    // Changes for an interface not in the copy are ignored rather than starting a new entry.
    if (!properties) return;
    const auto changed = qdbus_cast<QVariantMap>(arguments.at(1));
    for (auto it = changed.begin(); it != changed.end(); ++it) properties->insert(it.key(), it.value());
    // BlueZ invalidates a value it no longer knows, such as the signal of a device out of sight.
    for (const auto& name : qdbus_cast<QStringList>(arguments.at(2))) properties->remove(name);
    // The listener gets the new values only, not the names that were invalidated.
    if (report == Report::yes) listener_.propertiesChanged(signal.path(), interface, changed);
}

void BlueZObjectMirror::deviceDisconnected(const QDBusMessage& signal, Report report) {
    // A held one belongs to a link the load's reset already ended.
    if (report == Report::no || signal.signature() != QLatin1String("ss")) return;
    const auto arguments = signal.arguments();
    listener_.deviceDisconnected(signal.path(), arguments.at(0).toString(), arguments.at(1).toString());
}

// A fresh load after BlueZ (re)registers, which also supersedes any load still pending.
void BlueZObjectMirror::onServiceRegistered() { load(); }

void BlueZObjectMirror::onServiceUnregistered() {
    // Bumping loads_ makes the reply of a pending load be ignored.
    ++loads_;
    objects_.clear();
    heldSignals_.clear();
    bluezName_.clear();
    status_ = Status::absent;
    failure_ = QStringLiteral("org.bluez left the bus");
    listener_.mirrorReset();
}

}  // namespace Velmorand
