#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/linux/BlueZDevice.hpp"
#include "Platform/linux/BlueZGattObjects.hpp"

namespace Velmorand {

// Writes with response to the device's characteristics (GattCharacteristic1.WriteValue of type
// "request"), each answered under its own id, and the longest value one can carry.
class BlueZWrites {
public:
    BlueZWrites(BlueZDevice& device, const BlueZGattObjects& gatt) : device_(device), gatt_(gatt) {}
    BlueZWrites(const BlueZWrites&) = delete;
    BlueZWrites& operator=(const BlueZWrites&) = delete;

    BleWriteId write(const BleCharacteristic& characteristic, std::vector<std::uint8_t> value);
    std::size_t maxWriteLength() const;

private:
    BlueZDevice& device_;
    const BlueZGattObjects& gatt_;
    std::uint64_t lastWrite_ = 0;
    Lifetime lifetime_;
};

}  // namespace Velmorand
