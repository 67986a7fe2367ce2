/*
 * Tracks one BlueZ device's link through idle, connecting, connected and disconnecting, driven by
 * the app's connect and cancel, by BlueZ's answers to Connect and Disconnect, and by the central's
 * calls when the device's properties change or the device goes. The device path is looked up again
 * through the mirror on most steps, so the handle keeps working after BlueZ replaces the object.
 * Two counters keep stale answers out: attempt_ numbers Connect calls, so a reply after stopTrying
 * is dropped, and connection_ numbers links, so work queued through onThisLink for an ended link
 * is dropped. A Connect that BlueZ refuses is retried on a timer until it succeeds, is cancelled
 * or the device goes.
 */
#include "Platform/linux/BlueZPeripheral.hpp"

#include <QDBusMessage>
#include <utility>

#include "Platform/linux/BlueZCall.hpp"
#include "Platform/linux/BlueZObjectMirror.hpp"

namespace Velmorand {

using VelmorandCore::Seconds;
using VelmorandCore::Uuid;

// Keyed by the failure count after it is raised: the first failure waits 1 s, the second 2 s, the
// third 4 s, and the fourth and later 5 s; zero and negative counts also give 1 s.
Seconds BlueZPeripheral::retryDelay(int failedAttempts) {
    if (failedAttempts <= 1) return Seconds(1);
    if (failedAttempts == 2) return Seconds(2);
    if (failedAttempts == 3) return Seconds(4);
    return Seconds(5);
}

BlueZPeripheral::BlueZPeripheral(BlueZHost& central, QString devicePath, BlueZDeviceId id)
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
    // When the known path no longer has Device1, BlueZ may have removed and re-added the device,
    // so it is found again by id; path_, id_ and name_ are mutable so that this const lookup can
    // refresh them.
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
    // An empty or missing Name keeps the last known one, so name() still answers after the device
    // is gone.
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

bool BlueZPeripheral::flag(const QString& path, const QString& name) const {
    return dbusValue<bool>(central_->mirror().property(path, bluez::deviceInterface, name)).value_or(false);
}

bool BlueZPeripheral::deviceFlag(const QString& name) const {
    const auto path = devicePath();
    return path && flag(*path, name);
}

bool BlueZPeripheral::linkUp() const {
    const auto path = devicePath();
    if (!path) return false;
    // Connected alone is not enough: the link counts as up only once BlueZ has also resolved the
    // services.
    return flag(*path, QStringLiteral("Connected")) && flag(*path, QStringLiteral("ServicesResolved"));
}

// Connecting.

void BlueZPeripheral::connect() {
    switch (link_) {
        case Link::connecting:
        case Link::connected: return;
        // A connect asked for during a disconnect is remembered, and disconnectAnswered starts it
        // once BlueZ replies.
        case Link::disconnecting: reconnectAfterDisconnect_ = true; return;
        case Link::idle: break;
    }
    link_ = Link::connecting;
    // A fresh run: the first failure is logged again and the retry delays start over at 1 s.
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
    // Each call gets its own number, and stopTrying raises it too, so connectAnswered drops any
    // reply that is not the newest; the callback holds only a weak pointer, so a reply after the
    // handle is freed does nothing.
    const auto attempt = ++attempt_;
    connectInFlight_ = true;
    central_->call(bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Connect")),
                   [weak = weak_from_this(), attempt](const QDBusMessage& reply) {
                       if (auto self = weak.lock()) self->connectAnswered(attempt, reply);
                   });
}

void BlueZPeripheral::connectAnswered(std::uint64_t attempt, const QDBusMessage& reply) {
    if (attempt != attempt_ || !central_) return;
    connectInFlight_ = false;
    if (link_ != Link::connecting) return;
    // AlreadyConnected counts as success. If Connected is set but ServicesResolved is not yet,
    // recheckLink waits for deviceChanged; if Connected is already false again, it schedules a
    // retry.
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
    // Raised before the timer is set, so the first failure waits retryDelay(1) = 1 s and the third
    // waits retryDelay(3) = 4 s.
    ++failedAttempts_;
    scheduleRetry();
}

void BlueZPeripheral::scheduleRetry() {
    // At most one retry timer runs; a failure while one is pending adds no second one.
    if (retry_ || !central_) return;
    retry_ = central_->loop().after(TimerClock::uptime, retryDelay(failedAttempts_), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->central_) return;
        self->retry_.reset();
        // retry_ is cleared first so that a later failure can schedule again; the retry is skipped
        // when the run was cancelled or a Connect is still waiting for its answer.
        if (self->link_ == Link::connecting && !self->connectInFlight_) self->tryConnect();
    });
}

void BlueZPeripheral::stopTrying() {
    if (retry_ && central_) central_->loop().cancel(*retry_);
    retry_.reset();
    // Raising attempt_ makes any Connect reply still on the way stale.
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
    // Raising connection_ stops the delivery of anything queued by onThisLink for the link that
    // ended.
    ++connection_;
    disconnectReason_.reset();
    gatt_.linkEnded();
    reads_.linkEnded();
}

void BlueZPeripheral::lostLink() {
    // The reason is taken before linkEnded, which clears it.
    auto reason = std::exchange(disconnectReason_, std::nullopt);
    link_ = Link::idle;
    linkEnded();
    central_->report([self = shared_from_this(), reason = std::move(reason)](BleCentralDelegate& d) {
        d.disconnected(self, reason);
    });
}

void BlueZPeripheral::disconnectReason(const QString& reason, const QString& message) {
    // One without a name says nothing. One that comes outside a link goes when the next starts.
    if (reason.isEmpty()) return;
    disconnectReason_ = SystemError{0, message.toStdString(), reason.toStdString()};
}

void BlueZPeripheral::recheckLink() {
    if (link_ == Link::connected && !linkUp()) {
        lostLink();
    } else if (link_ == Link::connecting && linkUp()) {
        becomeConnected();
    } else if (link_ == Link::connecting && !connectInFlight_ && !retry_) {
        // BlueZ accepted the connect, then lost the link before the services were resolved.
        const auto path = devicePath();
        // While Connected still holds, ServicesResolved may yet come, so nothing is scheduled and
        // deviceChanged will call again.
        if (path && !flag(*path, QStringLiteral("Connected"))) {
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
    // The delegate hears disconnected at once, with no reason and before BlueZ answers, whether a
    // link was up or only a connect under way.
    central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.disconnected(self, std::nullopt); });
    const auto path = devicePath();
    if (!path) {
        // Without a device object there is nothing to disconnect, so no reply will come to end the
        // disconnecting state.
        link_ = Link::idle;
        return;
    }
    // Also ends a connect that BlueZ is still trying.
    central_->call(bluez::methodCall(*path, bluez::deviceInterface, QStringLiteral("Disconnect")),
                   [weak = weak_from_this()](const QDBusMessage&) {
                       // Any answer, an error included, ends the disconnecting state.
                       if (auto self = weak.lock()) self->disconnectAnswered();
                   });
}

void BlueZPeripheral::disconnectAnswered() {
    if (link_ != Link::disconnecting || !central_) return;
    link_ = Link::idle;
    // A connect asked for during the disconnect starts now, as a fresh run.
    if (std::exchange(reconnectAfterDisconnect_, false)) connect();
}

void BlueZPeripheral::dropLink() {
    stopTrying();
    reconnectAfterDisconnect_ = false;
    // Only a live link is reported; a connect under way just stops without a word to the delegate.
    if (link_ == Link::connected) {
        lostLink();
        return;
    }
    link_ = Link::idle;
    linkEnded();
}

void BlueZPeripheral::gone() {
    // Taken before dropLink resets link_: a pending connect, or one waiting behind a disconnect,
    // fails with noSuchObject.
    const bool wasWanted = link_ == Link::connecting || (link_ == Link::disconnecting && reconnectAfterDisconnect_);
    dropLink();
    if (wasWanted)
        central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.failedToConnect(self, noSuchObject); });
}

void BlueZPeripheral::stopped() {
    // A stopped adapter drops the pending connects: the app connects again once it is back.
    dropLink();
}

void BlueZPeripheral::deviceChanged(const QVariantMap& changed) {
    if (changed.contains(QStringLiteral("Name")))
        central_->report([self = shared_from_this()](BleCentralDelegate& d) { d.nameUpdated(self); });
    if (changed.contains(QStringLiteral("Connected")) || changed.contains(QStringLiteral("ServicesResolved")))
        recheckLink();
}

// The parts.

void BlueZPeripheral::onThisLink(std::function<void(const BlePeripheralHandle&, BleCentralDelegate&)> what) {
    if (!central_) return;
    central_->report(
        [weak = weak_from_this(), connection = connection_, what = std::move(what)](BleCentralDelegate& d) {
            auto self = weak.lock();
            // connection holds the link number from when the work was queued: if that link has
            // ended or a new one has begun since, the callback is dropped.
            if (self && self->central_ && self->link_ == Link::connected && self->connection_ == connection)
                what(self, d);
        });
}

void BlueZPeripheral::discoverServices(std::vector<Uuid> uuids) { gatt_.discoverServices(std::move(uuids)); }

void BlueZPeripheral::discoverCharacteristics(const BleService& service, std::vector<Uuid> uuids) {
    gatt_.discoverCharacteristics(service, std::move(uuids));
}

void BlueZPeripheral::gattChanged(const QString& servicePath, bool removed) {
    // Changes that come while no link is up are ignored.
    if (!onLink()) return;
    // Watches under a removed service lose their subscription before the GATT objects are
    // rechecked.
    if (removed) reads_.serviceRemoved(servicePath);
    gatt_.changed();
}

void BlueZPeripheral::read(const BleCharacteristic& characteristic) { reads_.read(characteristic); }

void BlueZPeripheral::setNotify(const BleCharacteristic& characteristic, bool on) {
    reads_.setNotify(characteristic, on);
}

void BlueZPeripheral::valueChanged(const QString& characteristicPath, const QByteArray& value) {
    reads_.valueChanged(characteristicPath, value);
}

BleWriteId BlueZPeripheral::write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) {
    return writes_.write(characteristic, std::move(value));
}

std::size_t BlueZPeripheral::maxWriteLength() const { return writes_.maxWriteLength(); }

}  // namespace Velmorand
