#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand {

// A Bluetooth device address, most significant byte first, as BlueZ writes it
// ("AA:BB:CC:DD:EE:FF"). The kernel's structures hold it the other way round.
struct BluetoothAddress {
    std::array<std::uint8_t, 6> bytes{};

    // Exactly six two-digit hexadecimal groups joined by colons, either case.
    static std::optional<BluetoothAddress> fromText(std::string_view text);
    std::string text() const;  // upper case, as BlueZ reports it

    auto operator<=>(const BluetoothAddress&) const = default;
};

// A device as the central names it for good: the adapter's and the device's address. Once a
// phone is bonded BlueZ reports its identity address, so the id outlives address rotation and
// restarts; it is read back to find the adapter and the link, never to build an object path.
struct BlueZDeviceId {
    BluetoothAddress adapter;
    BluetoothAddress device;

    // Bytes 0-5 the adapter, 6-11 the device, 12-15 the tag "BlZ1"; a UUID without the tag
    // (one stored by another backend) is not ours.
    VelmorandCore::Uuid uuid() const;
    static std::optional<BlueZDeviceId> fromUuid(const VelmorandCore::Uuid& uuid);

    auto operator<=>(const BlueZDeviceId&) const = default;
};

}  // namespace Velmorand
