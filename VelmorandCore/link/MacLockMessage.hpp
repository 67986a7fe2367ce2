#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"

namespace VelmorandCore {

// The lock card: the computer has locked itself, so the phone can say so and ask whether
// that was right.
struct MacLockMessage {
    static constexpr std::uint8_t messageType = 0x02;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::int64_t maxNameBytes = 40;

    std::uint16_t lockID = 0;
    std::string macName;  // in label normal form, at most 40 bytes; may be empty

    // The card with the name cleaned and cut to the smaller of the budget (the room the
    // caller has for it) and 40 bytes. A budget of 0 or less gives the empty name.
    static MacLockMessage make(std::uint16_t lockID, std::string_view macName, std::int64_t budget);

    // The name cleaned and cut to the limit in bytes.
    static std::string trimmedName(std::string_view name, std::int64_t limit);

    std::vector<std::uint8_t> encode() const;
    // 4 to 44 bytes; a name that is not valid UTF-8 or not already clean is refused.
    static std::optional<MacLockMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const MacLockMessage&) const = default;
};
static_assert(VersionedFrame<MacLockMessage>);

}  // namespace VelmorandCore
