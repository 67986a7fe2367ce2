#include "VelmorandCore/link/FeedbackAck.hpp"

#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> FeedbackAck::encode() const { return ByteWriter().u8(messageType).u16(lockID).frame(); }

std::optional<FeedbackAck> FeedbackAck::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 3 || value[0] != messageType) return std::nullopt;
    ByteReader reader(value.subspan(1));
    return FeedbackAck{reader.u16()};
}

}  // namespace VelmorandCore
