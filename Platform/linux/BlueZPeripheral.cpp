#include "Platform/linux/BlueZPeripheral.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <algorithm>
#include <utility>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/BlueZCentral.hpp"
#include "Platform/linux/BlueZErrors.hpp"
#include "Platform/linux/DBusReply.hpp"

namespace Velmorand {

using VelmorandCore::Uuid;

namespace {

const SystemError noSuchObject{0, "the device is gone", "org.bluez.Error.DoesNotExist"};

std::optional<Uuid> uuidOf(const QVariantMap& properties) {
    const auto text = dbusValue<QString>(properties.value(QStringLiteral("UUID")));
    if (!text) return std::nullopt;
    return Uuid::fromText(text->toStdString());
}

bool refersTo(const QVariantMap& properties, const QString& name, const QString& path) {
    return objectPathOf(properties.value(name)) == path;
}

bool wanted(const std::vector<Uuid>& uuids, const Uuid& uuid) {
    return uuids.empty() || std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
}

Failure errorOf(const QDBusMessage& reply) {
    if (!isError(reply)) return std::nullopt;
    return bleErrorFromBlueZ(reply.errorName().toStdString(), reply.errorMessage().toStdString());
}

}  // namespace

BlueZPeripheral::BlueZPeripheral(BlueZCentral& central, QString devicePath, BlueZDeviceId id)
    : central_(&central), path_(std::move(devicePath)), id_(id) {
    this->devicePath();  // takes the name while the device is there
}

BlueZPeripheral::~BlueZPeripheral() { detach(); }

void BlueZPeripheral::detach() {
    // The app may keep the handle longer than the central: it is then idle for good.
    stopTrying();
    linkEnded();
    link_ = Link::idle;
    reconnectAfterDisconnect_ = false;
    central_ = nullptr;
}

// Identity.

std::optional<QString> BlueZPeripheral::devicePath() const {
    if (!central_) return std::nullopt;
    if (!central_->mirror().properties(path_, bluez::deviceInterface)) {
        const auto found = central_->findDevice(id_);
        if (!found) return std::nullopt;
        path_ = *found;
    }
    // Bonding may have replaced the address with the phone's identity address.
    if (const auto id = central_->idOf(path_)) id_ = *id;
    const auto name =
        dbusValue<QString>(central_->mirror().property(path_, bluez::deviceInterface, QStringLiteral("Name")))
            .value_or(QString());
    if (!name.isEmpty()) name_ = name.toStdString();
    return path_;
}

Uuid BlueZPeripheral::id() const {
    devicePath();
    return id_.uuid();
}

std::optional<std::string> BlueZPeripheral::name() const {
    devicePath();
    return name_;
}

bool BlueZPeripheral::deviceFlag(const QString& path, const QString& name) const {
    return dbusValue<bool>(central_->mirror().property(path, bluez::deviceInterface, name)).value_or(false);
}

bool BlueZPeripheral::linkUp() const {
    const auto path = devicePath();
    if (!path) return false;
    return deviceFlag(*path, QStringLiteral("Connected")) && deviceFlag(*path, QStringLiteral("ServicesResolved"));
}

// Connecting.

void BlueZPeripheral::connect() {
    switch (link_) {
        case Link::connecting:
        case Link::connected: return;
        case Link::disconnecting: reconnectAfterDisconnect_ = true; return;
        case Link::idle: break;
    }
    link_ = Link::connecting;
    failedAttempts_ = 0;
    tryConnect();
}

void BlueZPeripheral::tryConnect() {
    const auto path = devicePath();
    if (!path) {
        gone();
        return;
    }
    if (linkUp()) {
        becomeConnected();
        return;
    }
    const auto attempt = ++attempt_;
    connectInFlight_ = true;
    radioCall(central_->bus(), central_->context(),
              bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Connect")),
              [weak = weak_from_this(), attempt](const QDBusMessage& reply) {
                  if (auto self = weak.lock()) self->connectAnswered(attempt, reply);
              });
}

void BlueZPeripheral::connectAnswered(std::uint64_t attempt, const QDBusMessage& reply) {
    if (attempt != attempt_ || !central_) return;
    connectInFlight_ = false;
    if (link_ != Link::connecting) return;
    if (!isError(reply) || reply.errorName() == QLatin1String("org.bluez.Error.AlreadyConnected")) {
        // Connected once ServicesResolved holds too; its change may still be on the way.
        recheckLink();
        return;
    }
    // A phone out of reach fails every few seconds; the first failure of a run says enough.
    if (failedAttempts_ == 0) {
        central_->log("connecting failed, trying again: " + reply.errorName().toStdString() + " " +
                      reply.errorMessage().toStdString());
    }
    ++failedAttempts_;
    scheduleRetry();
}

void BlueZPeripheral::scheduleRetry() {
    if (retry_ || !central_) return;
    retry_ = central_->loop().after(TimerClock::uptime, BlueZCentral::retryDelay(failedAttempts_),
                                    [weak = weak_from_this()] {
                                        auto self = weak.lock();
                                        if (!self || !self->central_) return;
                                        self->retry_.reset();
                                        if (self->link_ == Link::connecting && !self->connectInFlight_)
                                            self->tryConnect();
                                    });
}

void BlueZPeripheral::stopTrying() {
    if (retry_ && central_) central_->loop().cancel(*retry_);
    retry_.reset();
    ++attempt_;
    connectInFlight_ = false;
}

void BlueZPeripheral::becomeConnected() {
    stopTrying();
    linkEnded();  // a fresh start for the new link's GATT state
    link_ = Link::connected;
    central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.connected(self); });
}

void BlueZPeripheral::linkEnded() {
    ++connection_;
    services_.clear();
    watched_.clear();
    bonding_ = false;
    readsAfterBond_.clear();
    servicesChangePending_ = false;
}

void BlueZPeripheral::recheckLink() {
    if (link_ == Link::connected && !linkUp()) {
        link_ = Link::idle;
        linkEnded();
        central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.disconnected(self, std::nullopt); });
    } else if (link_ == Link::connecting && linkUp()) {
        becomeConnected();
    } else if (link_ == Link::connecting && !connectInFlight_ && !retry_) {
        // BlueZ accepted the connect, then lost the link before the services were resolved.
        const auto path = devicePath();
        if (path && !deviceFlag(*path, QStringLiteral("Connected"))) {
            ++failedAttempts_;
            scheduleRetry();
        }
    }
}

void BlueZPeripheral::cancel() {
    if (link_ == Link::idle || link_ == Link::disconnecting) {
        reconnectAfterDisconnect_ = false;
        return;
    }
    stopTrying();
    linkEnded();
    link_ = Link::disconnecting;
    reconnectAfterDisconnect_ = false;
    central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.disconnected(self, std::nullopt); });
    const auto path = devicePath();
    if (!path) {
        link_ = Link::idle;
        return;
    }
    // Also ends a connect that BlueZ is still trying.
    radioCall(central_->bus(), central_->context(),
              bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Disconnect")),
              [weak = weak_from_this()](const QDBusMessage&) {
                  if (auto self = weak.lock()) self->disconnectAnswered();
              });
}

void BlueZPeripheral::disconnectAnswered() {
    if (link_ != Link::disconnecting || !central_) return;
    link_ = Link::idle;
    if (std::exchange(reconnectAfterDisconnect_, false)) connect();
}

void BlueZPeripheral::gone() {
    const auto was = std::exchange(link_, Link::idle);
    const bool wasWanted = was == Link::connecting || (was == Link::disconnecting && reconnectAfterDisconnect_);
    stopTrying();
    linkEnded();
    reconnectAfterDisconnect_ = false;
    auto self = shared_from_this();
    if (wasWanted)
        central_->report([self](BleCentralDelegate& d) { d.failedToConnect(self, noSuchObject); });
    else if (was == Link::connected)
        central_->report([self](BleCentralDelegate& d) { d.disconnected(self, std::nullopt); });
}

void BlueZPeripheral::stopped() {
    // As on the original platform, a stopped central forgets its pending connects: the app
    // connects again once the adapter is back.
    const auto was = std::exchange(link_, Link::idle);
    stopTrying();
    linkEnded();
    reconnectAfterDisconnect_ = false;
    if (was == Link::connected)
        central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.disconnected(self, std::nullopt); });
}

void BlueZPeripheral::deviceChanged(const QVariantMap& changed) {
    if (changed.contains(QStringLiteral("Name")))
        central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.nameUpdated(self); });
    if (changed.contains(QStringLiteral("Connected")) || changed.contains(QStringLiteral("ServicesResolved")))
        recheckLink();
}

// GATT.

void BlueZPeripheral::onThisLink(std::function<void(BlueZPeripheral&, BleCentralDelegate&)> what) {
    if (!central_) return;
    central_->report(
        [weak = weak_from_this(), connection = connection_, what = std::move(what)](BleCentralDelegate& d) {
            auto self = weak.lock();
            if (self && self->central_ && self->link_ == Link::connected && self->connection_ == connection)
                what(*self, d);
        });
}

std::optional<QString> BlueZPeripheral::servicePath(const Uuid& uuid) const {
    const auto device = devicePath();
    if (!device) return std::nullopt;
    for (const auto& [path, interfaces] : central_->mirror().objects()) {
        const auto service = interfaces.find(bluez::gattServiceInterface);
        if (service != interfaces.end() && refersTo(service->second, QStringLiteral("Device"), *device) &&
            uuidOf(service->second) == uuid)
            return path;
    }
    return std::nullopt;
}

std::optional<QString> BlueZPeripheral::characteristicPath(const BleCharacteristic& characteristic) const {
    const auto service = servicePath(characteristic.service);
    if (!service) return std::nullopt;
    for (const auto& [path, interfaces] : central_->mirror().objects()) {
        const auto found = interfaces.find(bluez::gattCharacteristicInterface);
        if (found != interfaces.end() && refersTo(found->second, QStringLiteral("Service"), *service) &&
            uuidOf(found->second) == characteristic.uuid)
            return path;
    }
    return std::nullopt;
}

void BlueZPeripheral::discoverServices(std::vector<Uuid> uuids) {
    if (!onLink()) return;
    // Connected means BlueZ has resolved the services: they are in the mirror.
    onThisLink([uuids = std::move(uuids)](BlueZPeripheral& self, BleCentralDelegate& d) {
        self.services_.clear();
        const auto device = self.devicePath();
        for (const auto& [path, interfaces] : self.central_->mirror().objects()) {
            const auto service = interfaces.find(bluez::gattServiceInterface);
            if (!device || service == interfaces.end() || !refersTo(service->second, QStringLiteral("Device"), *device))
                continue;
            const auto uuid = uuidOf(service->second);
            if (uuid && wanted(uuids, *uuid)) self.services_.push_back({*uuid});
        }
        d.discoveredServices(self.shared_from_this(), std::nullopt);
    });
}

void BlueZPeripheral::discoverCharacteristics(const BleService& service, std::vector<Uuid> uuids) {
    if (!onLink()) return;
    onThisLink([service, uuids = std::move(uuids)](BlueZPeripheral& self, BleCentralDelegate& d) {
        std::vector<BleCharacteristic> found;
        if (const auto servicePath = self.servicePath(service.uuid)) {
            for (const auto& [path, interfaces] : self.central_->mirror().objects()) {
                const auto characteristic = interfaces.find(bluez::gattCharacteristicInterface);
                if (characteristic == interfaces.end() ||
                    !refersTo(characteristic->second, QStringLiteral("Service"), *servicePath))
                    continue;
                const auto uuid = uuidOf(characteristic->second);
                if (uuid && wanted(uuids, *uuid)) found.push_back({service.uuid, *uuid});
            }
        }
        d.discoveredCharacteristics(self.shared_from_this(), service, found, std::nullopt);
    });
}

void BlueZPeripheral::gattChanged(const QString& servicePath, bool removed) {
    if (!onLink()) return;
    if (removed) {
        // BlueZ ended the notifications of the removed objects; a new subscription is needed.
        const auto prefix = servicePath + QLatin1Char('/');
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (!it->first.startsWith(prefix)) {
                ++it;
            } else if (it->second.readsPending > 0) {
                it->second.notifying = false;
                ++it;
            } else {
                it = watched_.erase(it);
            }
        }
    }
    // A change arrives as several signals: one report for them all.
    if (std::exchange(servicesChangePending_, true)) return;
    onThisLink([](BlueZPeripheral& self, BleCentralDelegate& d) {
        self.servicesChangePending_ = false;
        std::vector<BleService> kept;
        std::vector<BleService> invalidated;
        for (const auto& service : self.services_)
            (self.servicePath(service.uuid) ? kept : invalidated).push_back(service);
        self.services_ = kept;
        d.servicesChanged(self.shared_from_this(), invalidated);
    });
}

void BlueZPeripheral::read(const BleCharacteristic& characteristic) {
    const auto path = devicePath();
    if (!onLink() || !path) return;
    if (!deviceFlag(*path, QStringLiteral("Paired"))) {
        bondThenRead(characteristic);
        return;
    }
    issueRead(characteristic);
}

void BlueZPeripheral::bondThenRead(const BleCharacteristic& characteristic) {
    readsAfterBond_.push_back(characteristic);
    if (std::exchange(bonding_, true)) return;
    central_->agent().registerThen([weak = weak_from_this(), connection = connection_](bool registered) {
        auto self = weak.lock();
        if (!self || !self->central_ || self->connection_ != connection) return;
        const auto path = self->devicePath();
        // Unregistered, BlueZ would ask the desktop's default agent instead of ours.
        if (!registered || !path) {
            self->bonded(false);
            return;
        }
        auto& agent = self->central_->agent();
        agent.startBonding(*path);
        callAsync(
            self->central_->bus(), self->central_->context(),
            bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Pair")),
            [weak, connection, &agent, path = *path](const QDBusMessage& reply) {
                // Replies die with the central, and the agent with it.
                agent.endBonding(path);
                auto self = weak.lock();
                // A reply of an ended link is not this link's.
                if (!self || !self->central_ || self->connection_ != connection) return;
                const bool ok = !isError(reply) || reply.errorName() == QLatin1String("org.bluez.Error.AlreadyExists");
                if (!ok) {
                    self->central_->log("bonding failed: " + reply.errorName().toStdString() + " " +
                                        reply.errorMessage().toStdString());
                }
                self->bonded(ok);
            },
            BlueZCentral::pairTimeoutMs);
    });
}

void BlueZPeripheral::bonded(bool ok) {
    bonding_ = false;
    const auto reads = std::exchange(readsAfterBond_, {});
    if (!ok) {
        // As the phone's refusal of an encrypted read, so the pairing rules apply.
        for (const auto& characteristic : reads)
            reportValue(characteristic, {},
                        attError(VelmorandCore::AttCode::insufficientAuthentication, "bonding failed"));
        return;
    }
    if (const auto path = devicePath()) {
        // Trusted: BlueZ lets the bonded phone back in without asking anyone.
        callAsync(central_->bus(), central_->context(),
                  bluez::methodCall(
                      *path, dbus::propertiesInterface, QStringLiteral("Set"),
                      {bluez::deviceInterface, QStringLiteral("Trusted"), QVariant::fromValue(QDBusVariant(true))}),
                  [central = central_](const QDBusMessage& reply) {
                      if (isError(reply)) central->log("cannot trust the phone: " + reply.errorMessage().toStdString());
                  });
    }
    for (const auto& characteristic : reads) issueRead(characteristic);
}

void BlueZPeripheral::issueRead(const BleCharacteristic& characteristic) {
    const auto path = characteristicPath(characteristic);
    if (!path) {
        reportValue(characteristic, {}, noSuchObject);
        return;
    }
    auto& watched = watched_[*path];
    watched.characteristic = characteristic;
    ++watched.readsPending;
    radioCall(
        central_->bus(), central_->context(),
        bluez::methodCall(*path, bluez::gattCharacteristicInterface, QStringLiteral("ReadValue"), {QVariantMap()}),
        [weak = weak_from_this(), connection = connection_, path = *path](const QDBusMessage& reply) {
            if (auto self = weak.lock()) self->readAnswered(connection, path, reply);
        });
}

void BlueZPeripheral::readAnswered(std::uint64_t connection, const QString& path, const QDBusMessage& reply) {
    if (connection != connection_ || !central_) return;
    const auto found = watched_.find(path);
    if (found == watched_.end()) return;
    auto& watched = found->second;
    watched.readsPending = std::max(0, watched.readsPending - 1);
    auto error = errorOf(reply);
    const auto bytes = error ? std::nullopt : dbusValue<QByteArray>(reply.arguments().value(0));
    if (!error && !bytes)
        error = SystemError{0, "the value is not a byte array", "org.freedesktop.DBus.Error.InvalidSignature"};
    const auto value = bytes.value_or(QByteArray());
    if (watched.readsPending == 0) {
        // BlueZ reports a read's value as a change too, before or after the reply: drop that
        // one, pass on the notifications that came meanwhile.
        bool echoSeen = error.has_value();
        for (const auto& held : std::exchange(watched.held, {})) {
            if (!echoSeen && held == value) {
                echoSeen = true;
                continue;
            }
            if (watched.notifying) reportValue(watched.characteristic, held, std::nullopt);
        }
        if (!echoSeen) watched.echo = value;
    }
    reportValue(watched.characteristic, value, error);
}

void BlueZPeripheral::valueChanged(const QString& characteristicPath, const QByteArray& value) {
    const auto found = watched_.find(characteristicPath);
    if (!onLink() || found == watched_.end()) return;
    auto& watched = found->second;
    if (watched.readsPending > 0) {
        watched.held.push_back(value);
        return;
    }
    if (const auto echo = std::exchange(watched.echo, std::nullopt); echo && *echo == value) return;
    if (watched.notifying) reportValue(watched.characteristic, value, std::nullopt);
}

void BlueZPeripheral::reportValue(const BleCharacteristic& characteristic, const QByteArray& value, Failure error) {
    onThisLink([characteristic, bytes = std::vector<std::uint8_t>(value.begin(), value.end()), error](
                   BlueZPeripheral& self, BleCentralDelegate& d) {
        d.valueUpdated(self.shared_from_this(), characteristic, bytes, error);
    });
}

void BlueZPeripheral::setNotify(const BleCharacteristic& characteristic, bool on) {
    if (!onLink()) return;
    const auto path = characteristicPath(characteristic);
    if (!path) return;
    auto& watched = watched_[*path];
    watched.characteristic = characteristic;
    if (std::exchange(watched.notifying, on) == on) return;
    radioCall(central_->bus(), central_->context(),
              bluez::methodCall(*path, bluez::gattCharacteristicInterface,
                                on ? QStringLiteral("StartNotify") : QStringLiteral("StopNotify")),
              [central = central_](const QDBusMessage& reply) {
                  if (isError(reply))
                      central->log("cannot change notifications: " + reply.errorMessage().toStdString());
              });
}

BleWriteId BlueZPeripheral::write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) {
    const BleWriteId id{++lastWrite_};
    if (!onLink()) return id;
    const auto path = characteristicPath(characteristic);
    if (!path) {
        onThisLink([characteristic, id](BlueZPeripheral& self, BleCentralDelegate& d) {
            d.wroteValue(self.shared_from_this(), characteristic, id, noSuchObject);
        });
        return id;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    callAsync(
        central_->bus(), central_->context(),
        bluez::methodCall(*path, bluez::gattCharacteristicInterface, QStringLiteral("WriteValue"),
                          {bytes, QVariantMap{{QStringLiteral("type"), QStringLiteral("request")}}}),
        [weak = weak_from_this(), connection = connection_, characteristic, id](const QDBusMessage& reply) {
            auto self = weak.lock();
            if (!self || self->connection_ != connection) return;
            self->onThisLink(
                [characteristic, id, error = errorOf(reply)](BlueZPeripheral& self, BleCentralDelegate& d) {
                    d.wroteValue(self.shared_from_this(), characteristic, id, error);
                });
        },
        BlueZCentral::writeTimeoutMs);
    return id;
}

std::size_t BlueZPeripheral::maxWriteLength() const {
    int mtu = 0;
    if (const auto device = devicePath()) {
        const auto prefix = *device + QLatin1Char('/');
        for (const auto& [path, interfaces] : central_->mirror().objects()) {
            const auto characteristic = interfaces.find(bluez::gattCharacteristicInterface);
            if (path.startsWith(prefix) && characteristic != interfaces.end())
                mtu = std::max<int>(mtu,
                                    dbusValue<ushort>(characteristic->second.value(QStringLiteral("MTU"))).value_or(0));
        }
    }
    // BlueZ before 5.62 does not tell the MTU: the smallest ATT MTU leaves 20.
    return mtu > 3 ? static_cast<std::size_t>(mtu - 3) : 20;
}

}  // namespace Velmorand
