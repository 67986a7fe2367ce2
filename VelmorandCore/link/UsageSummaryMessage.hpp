#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"

namespace VelmorandCore {

// The usage summary, sent to the phone.
struct UsageSummaryMessage {
    static constexpr std::uint8_t messageType = 0x08;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::size_t length = 9;
    static constexpr std::uint8_t minimumPeerVersion = 2;

    UsageSummary summary;

    // Always 9 bytes; each figure is clamped to the width of its field.
    std::vector<std::uint8_t> encode() const;
    // At least 9 bytes; bytes after the ninth are ignored and no figure is range-checked.
    static std::optional<UsageSummaryMessage> decode(std::span<const std::uint8_t> value);

    static constexpr bool isSupported(std::uint8_t phoneVersion) { return phoneVersion >= minimumPeerVersion; }

    bool operator==(const UsageSummaryMessage&) const = default;
};
static_assert(VersionedFrame<UsageSummaryMessage>);

}  // namespace VelmorandCore
