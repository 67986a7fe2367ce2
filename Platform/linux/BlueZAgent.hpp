#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/SystemLog.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// Our own org.bluez.Agent1 with the capability "NoInputNoOutput", registered for our own
// pairing calls and never made the default agent, so it never answers for other programs. It
// answers only org.bluez itself, and accepts only the Just Works authorization of a device we
// are bonding; everything else is refused: a passkey, a PIN or a numeric comparison would need
// a user we do not ask. (BlueZ accepts Just Works of our own Pair itself; older versions ask
// RequestAuthorization.) Refusals reach the log at most once a minute per calling Unix user, as
// the bus daemon names it, so neither reconnecting nor new processes can flood the journal.
class BlueZAgent final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Agent1")

public:
    static inline const QString objectPath = QStringLiteral("/com/velmorand/BluezAgent");
    static inline const QString capability = QStringLiteral("NoInputNoOutput");

    using UptimeSource = std::function<VelmorandCore::Uptime()>;
    static constexpr VelmorandCore::Seconds refusalLogInterval{60};

    // `now` dates the refusal log lines; the system's uptime unless a test gives its own.
    BlueZAgent(QDBusConnection bus, SystemLog& log, UptimeSource now = {});
    ~BlueZAgent() override;
    BlueZAgent(const BlueZAgent&) = delete;
    BlueZAgent& operator=(const BlueZAgent&) = delete;

    // Registers with BlueZ unless that is done, then runs `done` with whether we are registered.
    // Without our agent BlueZ would ask the desktop's default one: do not pair then.
    void registerThen(std::function<void(bool registered)> done);
    // BlueZ left the bus and forgot every agent.
    void forgetRegistration();
    // org.bluez's unique name, the only caller answered; empty while BlueZ is not known.
    void setBlueZName(const QString& name) { bluezName_ = name; }
    // A device whose Just Works authorization to accept, until its `endBonding`. Bondings of
    // several devices, or of one device twice, may overlap.
    void startBonding(const QString& devicePath) { bonding_.insert(devicePath); }
    void endBonding(const QString& devicePath);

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
    // Whether the call comes from org.bluez; any other caller gets Rejected.
    bool fromBlueZ(const char* request);
    // Accepts only for the device being bonded; otherwise answers Rejected.
    void acceptOnlyBonding(const char* request, const QDBusObjectPath& device);
    void reject(const char* request, const QDBusObjectPath& device);
    // Answers the call Rejected once its caller's user is known, and logs `line` unless that
    // user was logged within the minute.
    void refuse(const std::string& line);
    void logRefusal(std::optional<uint> user, const std::string& line);

    QDBusConnection bus_;
    SystemLog& log_;
    UptimeSource now_;
    // By the caller's Unix user; none when the bus could not say (the caller has gone).
    std::map<std::optional<uint>, VelmorandCore::Uptime> lastRefusalLogged_;
    QString bluezName_;
    std::multiset<QString> bonding_;
    enum class Registration { none, pending, done } registration_ = Registration::none;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace Velmorand
