#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/link/PauseInitiator.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// A one-off pause event for the phone to show as a notification.
struct PauseNoticeMessage {
    static constexpr std::uint8_t messageType = 0x0B;
    static constexpr std::uint8_t messageVersion = 0x01;

    enum class Kind : std::uint8_t {
        started,   // a pause began
        ended,     // a pause ended on its own
        reminder,  // an open-ended pause still runs
    };

    Kind kind = Kind::started;
    // started: minutes until the end (0 when open-ended); ended: minutes it lasted;
    // reminder: minutes paused so far.
    std::int64_t minutes = 0;
    PauseInitiator initiator = PauseInitiator::mac;
    std::string label;

    // The message with its label in normal form (16 bytes).
    static PauseNoticeMessage make(PauseNoticeMessage fields);

    // 0B 01 kind minutes(2) initiator label; minutes are held to 0 to 65,535.
    std::vector<std::uint8_t> encode() const;
    // 6 to 22 bytes with a kind of 1 to 3.
    static std::optional<PauseNoticeMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const PauseNoticeMessage&) const = default;
};
static_assert(VersionedFrame<PauseNoticeMessage>);

template <>
struct EnumTable<PauseNoticeMessage::Kind> {
    using Kind = PauseNoticeMessage::Kind;
    static constexpr RawCase<Kind> cases[] = {{Kind::started, 1}, {Kind::ended, 2}, {Kind::reminder, 3}};
};

}  // namespace VelmorandCore
