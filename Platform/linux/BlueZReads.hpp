#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/linux/BlueZDevice.hpp"
#include "Platform/linux/BlueZGattObjects.hpp"

class QDBusMessage;

namespace Velmorand {

// Reads and notifications of the device's characteristics: ReadValue, StartNotify and
// StopNotify, and the Value changes BlueZ signals. A read of a device not yet bonded bonds
// first: Device1.Pair, answered by our own agent, then Trusted.
class BlueZReads {
public:
    BlueZReads(BlueZDevice& device, const BlueZGattObjects& gatt) : device_(device), gatt_(gatt) {}
    BlueZReads(const BlueZReads&) = delete;
    BlueZReads& operator=(const BlueZReads&) = delete;

    void read(const BleCharacteristic& characteristic);
    void setNotify(const BleCharacteristic& characteristic, bool on);
    // A characteristic's Value changed: a notification, or the echo of a read.
    void valueChanged(const QString& characteristicPath, const QByteArray& value);
    // The service object went: BlueZ ended the notifications of its characteristics.
    void serviceRemoved(const QString& servicePath);
    void linkEnded();

private:
    // A characteristic that has a read under way or notifications on.
    struct Watched {
        BleCharacteristic characteristic;
        int readsPending = 0;
        bool notifying = false;
        std::vector<QByteArray> held;    // value changes that came while a read was under way
        std::optional<QByteArray> echo;  // a read's value whose change has not come yet
    };

    void bondThenRead(const BleCharacteristic& characteristic);
    void bonded(bool ok);
    void issueRead(const BleCharacteristic& characteristic);
    void readAnswered(std::uint64_t link, const QString& path, const QDBusMessage& reply);
    void reportValue(const BleCharacteristic& characteristic, const QByteArray& value, Failure error);

    BlueZDevice& device_;
    const BlueZGattObjects& gatt_;
    std::map<QString, Watched> watched_;  // by characteristic path
    bool bonding_ = false;
    std::vector<BleCharacteristic> readsAfterBond_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
