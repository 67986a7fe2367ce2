#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

// Our own org.bluez.Agent1 with the capability "NoInputNoOutput", registered for our own
// pairing calls and never made the default agent, so it never answers for other programs. It
// accepts only the Just Works confirmation of the one device we are bonding and refuses
// everything else: a passkey or PIN would need a user we do not ask.
class BluezAgent final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Agent1")

public:
    static inline const QString objectPath = QStringLiteral("/com/velmorand/BluezAgent");
    static inline const QString capability = QStringLiteral("NoInputNoOutput");

    BluezAgent(QDBusConnection bus, SystemLog& log);
    ~BluezAgent() override;
    BluezAgent(const BluezAgent&) = delete;
    BluezAgent& operator=(const BluezAgent&) = delete;

    // Registers with BlueZ unless that is done, then runs `done`, also when registering failed
    // (the pairing then fails and says why).
    void registerThen(std::function<void()> done);
    // BlueZ left the bus and forgot every agent.
    void forgetRegistration();
    // The device whose confirmation to accept, until `endBonding`.
    void startBonding(const QString& devicePath) { bonding_ = devicePath; }
    void endBonding() { bonding_.clear(); }

public Q_SLOTS:
    void Release();
    QString RequestPinCode(const QDBusObjectPath& device);
    void DisplayPinCode(const QDBusObjectPath& device, const QString& pinCode);
    uint RequestPasskey(const QDBusObjectPath& device);
    void DisplayPasskey(const QDBusObjectPath& device, uint passkey, ushort entered);
    void RequestConfirmation(const QDBusObjectPath& device, uint passkey);
    void RequestAuthorization(const QDBusObjectPath& device);
    void AuthorizeService(const QDBusObjectPath& device, const QString& uuid);
    void Cancel();

private:
    // Accepts only for the device being bonded; otherwise answers Rejected.
    void acceptOnlyBonding(const char* request, const QDBusObjectPath& device);
    void reject(const char* request, const QDBusObjectPath& device);

    QDBusConnection bus_;
    SystemLog& log_;
    QString bonding_;
    enum class Registration { none, pending, done } registration_ = Registration::none;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace Velmorand
