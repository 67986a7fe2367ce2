#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// A heads-up frame from the computer to the phone: a warning, its take-back, or what
// became of the phone's answer to it.
struct HeadsUpMessage {
    static constexpr std::uint8_t messageType = 0x0C;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::size_t length = 5;

    enum class Kind : std::uint8_t {
        warning,   // the computer may lock soon
        cancel,    // the warning no longer stands
        answered,  // the phone's answer was taken
        ignored,   // the phone's answer was not used
    };

    // The phone's protocol version needed for any heads-up frame, and for this kind.
    static constexpr std::uint8_t minimumPeerVersion() { return 6; }
    static constexpr std::uint8_t minimumPeerVersion(Kind kind) {
        return kind == Kind::answered || kind == Kind::ignored ? 8 : minimumPeerVersion();
    }
    static constexpr bool isSupported(std::uint8_t phoneVersion) { return phoneVersion >= minimumPeerVersion(); }
    static constexpr bool isSupported(Kind kind, std::uint8_t phoneVersion) {
        return phoneVersion >= minimumPeerVersion(kind);
    }

    Kind kind = Kind::warning;
    std::uint16_t id = 0;  // the warning it is about

    // 0C 01 kind id(2)
    std::vector<std::uint8_t> encode() const;
    // Exactly 5 bytes with a kind of 1 to 4.
    static std::optional<HeadsUpMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const HeadsUpMessage&) const = default;
};
static_assert(VersionedFrame<HeadsUpMessage>);

template <>
struct EnumTable<HeadsUpMessage::Kind> {
    using Kind = HeadsUpMessage::Kind;
    static constexpr RawCase<Kind> cases[] = {
        {Kind::warning, 1},
        {Kind::cancel, 2},
        {Kind::answered, 3},
        {Kind::ignored, 4},
    };
};

}  // namespace VelmorandCore
