#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/link/PauseInitiator.hpp"

namespace VelmorandCore {

// The computer's current pause, sent with its settings so the phone always knows it.
struct PauseStatusMessage {
    static constexpr std::uint8_t messageType = 0x0A;
    static constexpr std::uint8_t messageVersion = 0x01;

    bool isPaused = false;
    std::optional<std::int64_t> minutesLeft;  // rounded up; absent when open-ended or not paused
    bool keepAwake = false;
    bool endsWhenBack = false;
    PauseInitiator initiator = PauseInitiator::mac;  // mac when not paused
    std::string label;                               // the asking app's name; may be empty

    // The message with its label in normal form (16 bytes). The fields are plain, so a
    // message built otherwise is written as it stands.
    static PauseStatusMessage make(PauseStatusMessage fields);

    // 0A 01 flags minutes(2) initiator label. Flags: bit 0 paused, bit 1 minutes present,
    // bit 2 keep awake, bit 3 ends when back. Minutes are held to 0 to 65,535.
    std::vector<std::uint8_t> encode() const;
    // 6 to 22 bytes; flag bits 4 to 7 are ignored, and the minutes field too when bit 1 is clear.
    static std::optional<PauseStatusMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const PauseStatusMessage&) const = default;
};
static_assert(VersionedFrame<PauseStatusMessage>);

}  // namespace VelmorandCore
