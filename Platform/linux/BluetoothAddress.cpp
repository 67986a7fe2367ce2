/*
 * Parses and prints colon-separated Bluetooth addresses and packs an adapter and device address
 * pair into a 16-byte UUID. A fixed tag in the last four bytes lets fromUuid accept only UUIDs
 * built by uuid() and turn away others.
 */
#include "Platform/linux/BluetoothAddress.hpp"

#include <algorithm>
#include <charconv>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

constexpr std::array<std::uint8_t, 4> idTag{'B', 'l', 'Z', '1'};

// Both characters are checked as hex digits first, so from_chars always consumes exactly two and
// its result needs no check. Any other text gives nullopt.
std::optional<std::uint8_t> hexByte(std::string_view pair) {
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    if (pair.size() != 2 || !isHex(pair[0]) || !isHex(pair[1])) return std::nullopt;
    std::uint8_t value = 0;
    std::from_chars(pair.data(), pair.data() + 2, value, 16);
    return value;
}

}  // namespace

std::optional<BluetoothAddress> BluetoothAddress::fromText(std::string_view text) {
    // 17 is six pairs plus five colons. Group i starts at i*3 and its colon sits just before it,
    // so group 1 starts at 3 with its colon at 2.
    if (text.size() != 17) return std::nullopt;
    BluetoothAddress address;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i > 0 && text[i * 3 - 1] != ':') return std::nullopt;
        const auto byte = hexByte(text.substr(i * 3, 2));
        if (!byte) return std::nullopt;
        address.bytes[i] = *byte;
    }
    return address;
}

std::string BluetoothAddress::text() const { return VelmorandCore::hexText(bytes, VelmorandCore::HexCase::upper, ":"); }

VelmorandCore::Uuid BlueZDeviceId::uuid() const {
    VelmorandCore::Uuid id;
    std::copy(adapter.bytes.begin(), adapter.bytes.end(), id.bytes.begin());
    std::copy(device.bytes.begin(), device.bytes.end(), id.bytes.begin() + 6);
    std::copy(idTag.begin(), idTag.end(), id.bytes.begin() + 12);
    return id;
}

std::optional<BlueZDeviceId> BlueZDeviceId::fromUuid(const VelmorandCore::Uuid& uuid) {
    // Only the tag is checked, so any twelve address bytes are accepted.
    if (!std::equal(idTag.begin(), idTag.end(), uuid.bytes.begin() + 12)) return std::nullopt;
    BlueZDeviceId id;
    std::copy(uuid.bytes.begin(), uuid.bytes.begin() + 6, id.adapter.bytes.begin());
    std::copy(uuid.bytes.begin() + 6, uuid.bytes.begin() + 12, id.device.bytes.begin());
    return id;
}

}  // namespace Velmorand
