/*
 * Exports itself on the bus at objectPath and registers with BlueZ's agent manager when first
 * needed. While a registration is under way, registerThen queues its callers and then answers all
 * of them with the one result. Each agent method first checks its caller with fromBlueZ, then
 * either accepts (an authorization for a device in bonding_) or refuses. A refusal is answered
 * late: refuse asks the bus daemon for the caller's Unix user, then logs through logRefusal's
 * per-user limit and sends Rejected.
 */
#include "Platform/linux/BlueZAgent.hpp"

#include <QDBusMessage>
#include <utility>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/DBusReply.hpp"
#include "Platform/linux/LinuxClock.hpp"

namespace Velmorand {

namespace {

const QString rejected = QStringLiteral("org.bluez.Error.Rejected");

}  // namespace

BlueZAgent::BlueZAgent(QDBusConnection bus, SystemLog& log, UptimeSource now)
    : bus_(std::move(bus)), log_(log), now_(std::move(now)) {
    if (!now_) now_ = [] { return LinuxClock().uptime(); };
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        log_.info(logSubsystem, "bluetooth",
                  "cannot offer the pairing agent: " + bus_.lastError().message().toStdString());
}

BlueZAgent::~BlueZAgent() { bus_.unregisterObject(objectPath); }

void BlueZAgent::registerThen(std::function<void(bool)> done) {
    // Once registered, `done` runs at once, inside this call; on the other paths it runs from the
    // reply.
    if (registration_ == Registration::done) {
        done(true);
        return;
    }
    waiting_.push_back(std::move(done));
    // A registration under way will answer this caller too, so RegisterAgent is never sent twice
    // at the same time.
    if (registration_ == Registration::pending) return;
    registration_ = Registration::pending;
    const auto call =
        bluez::methodCall(bluez::managerPath, bluez::agentManagerInterface, QStringLiteral("RegisterAgent"),
                          {QVariant::fromValue(QDBusObjectPath(objectPath)), capability});
    callAsync(bus_, *this, call, [this](const QDBusMessage& reply) {
        // AlreadyExists: BlueZ still has us from before.
        const bool ok = !isError(reply) || reply.errorName() == QLatin1String("org.bluez.Error.AlreadyExists");
        // On failure the state goes back to none, so the next registerThen tries again.
        registration_ = ok ? Registration::done : Registration::none;
        if (!ok) {
            log_.info(logSubsystem, "bluetooth",
                      oneLine("cannot register the pairing agent: " + reply.errorName().toStdString() + " " +
                              reply.errorMessage().toStdString()));
        }
        // The queue is swapped out before the callbacks run, so a callback that calls registerThen
        // starts a fresh queue instead of changing the one being walked.
        for (auto& done : std::exchange(waiting_, {})) done(ok);
    });
}

void BlueZAgent::forgetRegistration() {
    // A pending registration is left alone: its reply still settles the state.
    if (registration_ == Registration::done) registration_ = Registration::none;
}

void BlueZAgent::endBonding(const QString& devicePath) {
    // Erases one entry only, so an overlapping bonding of the same device stays accepted until its
    // own endBonding.
    if (const auto found = bonding_.find(devicePath); found != bonding_.end()) bonding_.erase(found);
}

void BlueZAgent::Release() {
    // BlueZ has dropped the agent; the next registerThen registers it again.
    if (fromBlueZ("a release")) registration_ = Registration::none;
}

QString BlueZAgent::RequestPinCode(const QDBusObjectPath& device) {
    reject("a PIN code", device);
    return {};
}

void BlueZAgent::DisplayPinCode(const QDBusObjectPath& device, const QString&) { reject("showing a PIN code", device); }

uint BlueZAgent::RequestPasskey(const QDBusObjectPath& device) {
    reject("a passkey", device);
    return 0;
}

void BlueZAgent::DisplayPasskey(const QDBusObjectPath& device, uint, ushort) { reject("showing a passkey", device); }

// A passkey to compare is numeric comparison, not Just Works: it needs the user.
void BlueZAgent::RequestConfirmation(const QDBusObjectPath& device, uint) { reject("a confirmation", device); }

void BlueZAgent::RequestAuthorization(const QDBusObjectPath& device) { acceptOnlyBonding("an authorization", device); }

void BlueZAgent::AuthorizeService(const QDBusObjectPath& device, const QString&) {
    reject("a service authorization", device);
}

void BlueZAgent::Cancel() { fromBlueZ("a cancel"); }

bool BlueZAgent::fromBlueZ(const char* request) {
    // A direct call, not made over the bus, counts as BlueZ's.
    if (!calledFromDBus()) return true;
    // While BlueZ's name is unknown, every caller on the bus fails this check.
    if (!bluezName_.isEmpty() && message().service() == bluezName_) return true;
    refuse(std::string("pairing agent refused ") + request + " from " + message().service().toStdString() +
           ", which is not BlueZ");
    return false;
}

void BlueZAgent::acceptOnlyBonding(const char* request, const QDBusObjectPath& device) {
    if (!fromBlueZ(request)) return;
    // A device in bonding_ gets no error, so the slot's plain return answers the request as
    // accepted.
    if (!bonding_.contains(device.path())) reject(request, device);
}

void BlueZAgent::reject(const char* request, const QDBusObjectPath& device) {
    if (!fromBlueZ(request)) return;
    refuse(std::string("pairing agent refused ") + request + " for " + device.path().toStdString());
}

void BlueZAgent::refuse(const std::string& line) {
    // Outside a bus call there is no caller to look up and no call to answer, so the line is only
    // logged, without a user.
    if (!calledFromDBus()) return logRefusal(std::nullopt, line);
    // A bus name is new with every connection; the user behind it is not.
    setDelayedReply(true);
    // Copied now, because the callback runs after this slot call has returned.
    const QDBusMessage request = message();
    auto ask = QDBusMessage::createMethodCall(dbus::daemonService, dbus::daemonPath, dbus::daemonService,
                                              QStringLiteral("GetConnectionUnixUser"));
    ask << request.service();
    callAsync(bus_, *this, ask, [this, request, line](const QDBusMessage& reply) {
        // When the daemon cannot name the user, the line is filed under no user, which has its own
        // one-minute limit.
        logRefusal(isError(reply) ? std::nullopt : dbusValue<uint>(reply.arguments().value(0)), line);
        bus_.send(request.createErrorReply(rejected, QStringLiteral("Velmorand pairs only by Just Works")));
    });
}

void BlueZAgent::logRefusal(std::optional<uint> user, const std::string& line) {
    const auto now = now_();
    // Users quiet for a minute are forgotten, so the map stays small.
    std::erase_if(lastRefusalLogged_, [&](const auto& entry) { return now - entry.second >= refusalLogInterval; });
    // try_emplace keeps the older time when the user is already there, so refusals within the
    // minute do not push the next line further away.
    if (!lastRefusalLogged_.try_emplace(user, now).second) return;
    const std::string who = user ? "; caller's user " + std::to_string(*user) : "";
    log_.info(logSubsystem, "bluetooth", oneLine(line + who));
}

}  // namespace Velmorand
