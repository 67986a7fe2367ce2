/*
 * Builds, encodes and decodes the lock card frame: type, version, a 16-bit lock id, and the
 * computer's name in label normal form.
 */
#include "VelmorandCore/link/MacLockMessage.hpp"

#include <algorithm>

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {

MacLockMessage MacLockMessage::make(std::uint16_t lockID, std::string_view macName, std::int64_t budget) {
    // The name never exceeds 40 bytes, whatever budget is given.
    return MacLockMessage{lockID, trimmedName(macName, std::min(budget, maxNameBytes))};
}

std::string MacLockMessage::trimmedName(std::string_view name, std::int64_t limit) {
    return normalizedLabel(name, limit);
}

std::vector<std::uint8_t> MacLockMessage::encode() const {
    return ByteWriter().u8(messageType).u8(messageVersion).u16(lockID).text(macName).frame();
}

std::optional<MacLockMessage> MacLockMessage::decode(std::span<const std::uint8_t> value) {
    // The size is checked before reading: 4 bytes of header and id, plus at most 40 bytes of name,
    // so 3 or 45 bytes are refused.
    if (value.size() < 4 || value.size() > 4 + static_cast<std::size_t>(maxNameBytes)) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != messageType || reader.u8() != messageVersion) return std::nullopt;
    const std::uint16_t lockID = reader.u16();
    // decodeLabel receives the bytes after the id, possibly none, under the same 40-byte limit.
    auto name = decodeLabel(reader.rest(), maxNameBytes);
    if (!name) return std::nullopt;
    return MacLockMessage{lockID, std::move(*name)};
}

}  // namespace VelmorandCore
