#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// The phone's own setup progress.
enum class SetupProgress : std::uint8_t { settingUp, finished };

// On the wire it is the case's index, from 0.
template <>
struct EnumTable<SetupProgress> {
    static constexpr RawCase<SetupProgress> cases[] = {{SetupProgress::settingUp, 0}, {SetupProgress::finished, 1}};
};

// From the phone: whether it is still setting up.
struct SetupStateMessage {
    static constexpr std::uint8_t messageType = 0x13;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::size_t length = 3;
    static constexpr std::uint8_t minimumPeerVersion = 4;

    SetupProgress progress = SetupProgress::settingUp;

    std::vector<std::uint8_t> encode() const;
    // At least 3 bytes; bytes after the third are ignored.
    static std::optional<SetupStateMessage> decode(std::span<const std::uint8_t> value);

    // Whether a computer of this protocol version understands the message.
    static constexpr bool isSupported(std::uint8_t macVersion) { return macVersion >= minimumPeerVersion; }

    bool operator==(const SetupStateMessage&) const = default;
};
static_assert(VersionedFrame<SetupStateMessage>);

}  // namespace VelmorandCore
