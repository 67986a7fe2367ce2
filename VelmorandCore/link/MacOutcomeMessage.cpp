#include "VelmorandCore/link/MacOutcomeMessage.hpp"

#include <algorithm>

#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {

std::vector<std::uint8_t> MacOutcomeMessage::encode() const {
    const bool moved = outcome.kind == FeedbackOutcome::Case::movedFarther;
    const auto amount = moved ? static_cast<std::uint8_t>(std::clamp<std::int64_t>(outcome.by, 0, 255)) : 0;
    return ByteWriter().u8(messageType).u8(messageVersion).u16(lockID).u8(outcome.wireCode()).u8(amount).frame();
}

std::optional<MacOutcomeMessage> MacOutcomeMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != 6 || value[0] != messageType || value[1] != messageVersion) return std::nullopt;
    ByteReader reader(value.subspan(2));
    const std::uint16_t lockID = reader.u16();
    const auto kind = fromRaw<FeedbackOutcome::Case>(reader.u8());
    const std::uint8_t amount = reader.u8();
    if (!kind) return std::nullopt;
    if (*kind == FeedbackOutcome::Case::movedFarther) {
        if (amount < 1 || amount > 30) return std::nullopt;
        return MacOutcomeMessage{lockID, FeedbackOutcome::movedFarther(amount)};
    }
    if (amount != 0) return std::nullopt;
    return MacOutcomeMessage{lockID, FeedbackOutcome::of(*kind)};
}

}  // namespace VelmorandCore
