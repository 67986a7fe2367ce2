#include "VelmorandCore/link/LockFeedbackMessage.hpp"

#include "VelmorandCore/support/Bytes.hpp"
#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> LockFeedbackMessage::encode() const {
    return ByteWriter().u8(messageType).u8(messageVersion).u16(lockID).u8(rawValue(verdict)).frame();
}

std::optional<LockFeedbackMessage> LockFeedbackMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 5) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != messageType || reader.u8() != messageVersion) return std::nullopt;
    const std::uint16_t lockID = reader.u16();
    const auto verdict = fromRaw<LockVerdict>(reader.u8());
    if (!verdict) return std::nullopt;
    return LockFeedbackMessage{lockID, *verdict};
}

Json LockFeedbackMessage::toJson() const {
    Json object = Json::object();
    object["lockID"] = lockID;
    object["verdict"] = json::enumeration(verdict);
    return object;
}

LockFeedbackMessage LockFeedbackMessage::fromJson(const Json& value) {
    return LockFeedbackMessage{json::readInteger<std::uint16_t>(value, "lockID"),
                               json::toEnumeration<LockVerdict>(json::member(value, "verdict"))};
}

}  // namespace VelmorandCore
