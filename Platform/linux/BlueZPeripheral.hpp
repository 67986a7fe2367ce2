#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/linux/BluetoothAddress.hpp"

class QDBusMessage;

namespace Velmorand {

class BlueZCentral;

// One device as BlueZCentral hands it out: found again by its addresses whenever its object
// path is needed, so it survives BlueZ removing and re-adding the object. Its GATT objects come
// from the mirror; reads, notifications and writes are calls on them.
class BlueZPeripheral final : public BlePeripheral, public std::enable_shared_from_this<BlueZPeripheral> {
public:
    BlueZPeripheral(BlueZCentral& central, QString devicePath, BlueZDeviceId id);
    ~BlueZPeripheral() override;
    BlueZPeripheral(const BlueZPeripheral&) = delete;
    BlueZPeripheral& operator=(const BlueZPeripheral&) = delete;

    VelmorandCore::Uuid id() const override;
    std::optional<std::string> name() const override;
    bool isConnected() const override { return link_ == Link::connected; }
    std::vector<BleService> services() const override { return services_; }
    void discoverServices(std::vector<VelmorandCore::Uuid> uuids) override;
    void discoverCharacteristics(const BleService& service, std::vector<VelmorandCore::Uuid> uuids) override;
    void read(const BleCharacteristic& characteristic) override;
    void setNotify(const BleCharacteristic& characteristic, bool on) override;
    BleWriteId write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) override;
    std::size_t maxWriteLength() const override;

private:
    friend class BlueZCentral;

    enum class Link { idle, connecting, connected, disconnecting };

    // A characteristic that has a read under way or notifications on.
    struct Watched {
        BleCharacteristic characteristic;
        int readsPending = 0;
        bool notifying = false;
        std::vector<QByteArray> held;    // value changes that came while a read was under way
        std::optional<QByteArray> echo;  // a read's value whose change has not come yet
    };

    // The central's side.
    void detach();
    // The device's object, found again by its addresses when BlueZ replaced it; refreshes
    // the id and the name.
    std::optional<QString> devicePath() const;
    bool linkUp() const;
    // A boolean of the device; false unless BlueZ says true.
    bool deviceFlag(const QString& path, const QString& name) const;
    // Connected, through a central that still lives.
    bool onLink() const { return central_ && link_ == Link::connected; }
    void connect();
    void cancel();
    // The device or its adapter went away: a pending connect fails, a link ends.
    void gone();
    // The adapter stopped: a pending connect is dropped, a link ends.
    void stopped();
    // Connected or ServicesResolved may have changed.
    void recheckLink();
    void deviceChanged(const QVariantMap& changed);
    void valueChanged(const QString& characteristicPath, const QByteArray& value);
    // A service object under the device was added or removed.
    void gattChanged(const QString& servicePath, bool removed);

    void tryConnect();
    void connectAnswered(std::uint64_t attempt, const QDBusMessage& reply);
    void disconnectAnswered();
    void scheduleRetry();
    void becomeConnected();
    void linkEnded();
    void stopTrying();
    // The GATT objects of this device, by path: the first with the UUID.
    std::optional<QString> servicePath(const VelmorandCore::Uuid& uuid) const;
    std::optional<QString> characteristicPath(const BleCharacteristic& characteristic) const;
    void bondThenRead(const BleCharacteristic& characteristic);
    void bonded(bool ok);
    void issueRead(const BleCharacteristic& characteristic);
    void readAnswered(std::uint64_t connection, const QString& path, const QDBusMessage& reply);
    void reportValue(const BleCharacteristic& characteristic, const QByteArray& value, Failure error);
    // Runs `what` later unless this link has ended by then.
    void onThisLink(std::function<void(BlueZPeripheral&, BleCentralDelegate&)> what);

    BlueZCentral* central_;
    mutable QString path_;
    mutable BlueZDeviceId id_;
    mutable std::optional<std::string> name_;  // the last one known, also once the device is gone
    Link link_ = Link::idle;
    std::uint64_t attempt_ = 0;  // numbers connect runs and calls, so an old answer is dropped
    int failedAttempts_ = 0;
    bool connectInFlight_ = false;
    bool reconnectAfterDisconnect_ = false;
    std::optional<TimerId> retry_;
    std::uint64_t connection_ = 0;  // numbers the links, so an answer of an ended one is dropped
    std::vector<BleService> services_;
    std::map<QString, Watched> watched_;  // by characteristic path
    bool bonding_ = false;
    std::vector<BleCharacteristic> readsAfterBond_;
    std::uint64_t lastWrite_ = 0;
    bool servicesChangePending_ = false;
};

}  // namespace Velmorand
