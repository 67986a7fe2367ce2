#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/linux/BlueZDevice.hpp"

namespace Velmorand {

// The device's GattService1 and GattCharacteristic1 objects: found in the mirror by the
// object paths that tie them to the device, and discovered for the app from there.
class BlueZGattObjects {
public:
    explicit BlueZGattObjects(BlueZDevice& device) : device_(device) {}
    BlueZGattObjects(const BlueZGattObjects&) = delete;
    BlueZGattObjects& operator=(const BlueZGattObjects&) = delete;

    const std::vector<BleService>& services() const { return services_; }
    void discoverServices(std::vector<VelmorandCore::Uuid> uuids);
    void discoverCharacteristics(const BleService& service, std::vector<VelmorandCore::Uuid> uuids);
    // A service object of the device came or went: one report for the signals of one change.
    void changed();
    void linkEnded();

    // The objects of this device, by path: the first with the UUID.
    std::optional<QString> servicePath(const VelmorandCore::Uuid& uuid) const;
    std::optional<QString> characteristicPath(const BleCharacteristic& characteristic) const;

private:
    BlueZDevice& device_;
    std::vector<BleService> services_;
    bool changePending_ = false;
};

}  // namespace Velmorand
