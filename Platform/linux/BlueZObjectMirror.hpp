#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QDBusServiceWatcher;

namespace Velmorand {

// BlueZ's objects as its object manager describes them: one GetManagedObjects, then kept up
// to date by InterfacesAdded, InterfacesRemoved and PropertiesChanged. BlueZ leaving the bus
// clears it; its return loads it again. Every answer the central gives at once comes from here.
//
// QtDBus may hand over the load's answer after signals that BlueZ sent later, so the signals
// that come during a load are kept and applied on top of its answer, in order. Each one sets
// values, so one already in the answer changes nothing once the later ones are applied too.
class BlueZObjectMirror final : public QObject {
    Q_OBJECT

public:
    using Interfaces = std::map<QString, QVariantMap>;
    using Objects = std::map<QString, Interfaces>;

    // absent: org.bluez is not on the bus; denied: the bus's policy keeps us out; failed: any
    // other error of the load.
    enum class Status { loading, absent, denied, failed, loaded };

    class Listener {
    public:
        virtual ~Listener() = default;
        // Loaded, cleared or failed: anything may have changed.
        virtual void mirrorReset() = 0;
        virtual void interfacesAdded(const QString& path, const QStringList& interfaces) = 0;
        // With the properties the interfaces had.
        virtual void interfacesRemoved(const QString& path, const Interfaces& removed) = 0;
        virtual void propertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed) = 0;
        // Device1's Disconnected signal, which newer BlueZ sends before the change of Connected:
        // passed on in order with the changes, so its reason can go with that link's end.
        virtual void deviceDisconnected(const QString& path, const QString& reason, const QString& message) = 0;
    };

    // Starts loading at once; the listener hears of every change from the next turn of the loop.
    BlueZObjectMirror(QDBusConnection bus, Listener& listener);
    ~BlueZObjectMirror() override;

    Status status() const { return status_; }
    // The error of a failed load, for the log.
    const QString& failure() const { return failure_; }
    // org.bluez's unique bus name, the sender of the loaded answer; empty unless loaded.
    const QString& bluezName() const { return bluezName_; }
    const Objects& objects() const { return objects_; }
    // None when the object or the interface is unknown.
    const QVariantMap* properties(const QString& path, const QString& interface) const;
    // The value, or an invalid QVariant.
    QVariant property(const QString& path, const QString& interface, const QString& name) const;

private Q_SLOTS:
    void onChange(const QDBusMessage& signal);
    void onServiceRegistered();
    void onServiceUnregistered();

private:
    QVariantMap* editableProperties(const QString& path, const QString& interface);
    void load();
    void loaded(const QDBusMessage& reply);
    // A held signal is taken in without a report: the load's reset tells of everything.
    enum class Report { yes, no };
    void apply(const QDBusMessage& signal, Report report);
    void interfacesAdded(const QDBusMessage& signal, Report report);
    void interfacesRemoved(const QDBusMessage& signal, Report report);
    void propertiesChanged(const QDBusMessage& signal, Report report);
    void deviceDisconnected(const QDBusMessage& signal, Report report);

    QDBusConnection bus_;
    Listener& listener_;
    QDBusServiceWatcher* watcher_;
    Status status_ = Status::loading;
    QString failure_;
    QString bluezName_;
    Objects objects_;
    std::vector<QDBusMessage> heldSignals_;  // those that came during the load
    std::uint64_t loads_ = 0;                // a reply to an older load is dropped
};

}  // namespace Velmorand
