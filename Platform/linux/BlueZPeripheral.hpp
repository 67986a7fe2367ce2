#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/linux/BlueZDevice.hpp"
#include "Platform/linux/BlueZGattObjects.hpp"
#include "Platform/linux/BlueZHost.hpp"
#include "Platform/linux/BlueZReads.hpp"
#include "Platform/linux/BlueZWrites.hpp"
#include "Platform/linux/BluetoothAddress.hpp"

class QDBusMessage;

namespace Velmorand {

// One device as BlueZCentral hands it out: found again by its addresses whenever its object
// path is needed, so it survives BlueZ removing and re-adding the object. This class keeps the
// Device1 side (the name, Connect and Disconnect, the link's state); its GATT objects, reads
// and notifications, and writes are parts of their own, on the same link.
class BlueZPeripheral final : public BlePeripheral,
                              public std::enable_shared_from_this<BlueZPeripheral>,
                              private BlueZDevice {
public:
    // The waits before a connect that BlueZ gave up on is tried again: 1, 2, 4, then every 5 s.
    static VelmorandCore::Seconds retryDelay(int failedAttempts);

    BlueZPeripheral(BlueZHost& central, QString devicePath, BlueZDeviceId id);
    ~BlueZPeripheral() override;
    BlueZPeripheral(const BlueZPeripheral&) = delete;
    BlueZPeripheral& operator=(const BlueZPeripheral&) = delete;

    VelmorandCore::Uuid id() const override;
    std::optional<std::string> name() const override;
    bool isConnected() const override { return link_ == Link::connected; }
    std::vector<BleService> services() const override { return gatt_.services(); }
    void discoverServices(std::vector<VelmorandCore::Uuid> uuids) override;
    void discoverCharacteristics(const BleService& service, std::vector<VelmorandCore::Uuid> uuids) override;
    void read(const BleCharacteristic& characteristic) override;
    void setNotify(const BleCharacteristic& characteristic, bool on) override;
    BleWriteId write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value) override;
    std::size_t maxWriteLength() const override;

    // The central's side.
    bool belongsTo(const BlueZHost& central) const { return central_ == &central; }
    bool idle() const { return link_ == Link::idle; }
    // The device object last known, without looking for it again.
    const QString& knownPath() const { return path_; }
    // The device's object, found again by its addresses when BlueZ replaced it; refreshes
    // the id and the name.
    std::optional<QString> devicePath() const override;
    void connect();
    void cancel();
    // The central is going: the handle stays idle for good.
    void detach();
    // The device or its adapter went away: a pending connect fails, a link ends.
    void gone();
    // The adapter stopped: a pending connect is dropped, a link ends.
    void stopped();
    // Connected or ServicesResolved may have changed.
    void recheckLink();
    void deviceChanged(const QVariantMap& changed);
    // BlueZ's reason for ending the link, named as org.bluez.Reason.Timeout: the error of the
    // disconnect that follows it.
    void disconnectReason(const QString& reason, const QString& message);
    void valueChanged(const QString& characteristicPath, const QByteArray& value);
    // A service object under the device was added or removed.
    void gattChanged(const QString& servicePath, bool removed);

private:
    enum class Link { idle, connecting, connected, disconnecting };

    // What the parts use.
    BlueZHost* central() const override { return central_; }
    bool deviceFlag(const QString& name) const override;
    bool onLink() const override { return central_ && link_ == Link::connected; }
    std::uint64_t link() const override { return connection_; }
    void onThisLink(std::function<void(const BlePeripheralHandle&, BleCentralDelegate&)> what) override;

    // A boolean of the device at `path`; false unless BlueZ says true.
    bool flag(const QString& path, const QString& name) const;
    bool linkUp() const;
    void tryConnect();
    void connectAnswered(std::uint64_t attempt, const QDBusMessage& reply);
    void disconnectAnswered();
    void scheduleRetry();
    void becomeConnected();
    void linkEnded();
    // The link ended by the phone, the radio or BlueZ: the delegate hears of it with BlueZ's reason.
    void lostLink();
    // Ends a link or a connect under way; only a lost link is reported.
    void dropLink();
    void stopTrying();

    BlueZHost* central_;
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
    Failure disconnectReason_;      // of this link, once BlueZ has told it
    BlueZGattObjects gatt_{*this};
    BlueZReads reads_{*this, gatt_};
    BlueZWrites writes_{*this, gatt_};
};

}  // namespace Velmorand
