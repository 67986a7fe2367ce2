#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/values/HeadsUpAnswer.hpp"

namespace VelmorandCore {

// The phone's answer to a heads-up warning.
struct HeadsUpAnswerMessage {
    static constexpr std::uint8_t messageType = 0x15;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::size_t length = 5;

    using Answer = HeadsUpAnswer;

    // The computer's protocol version the phone needs before it may send any answer, and
    // before it may send this one.
    static constexpr std::uint8_t minimumPeerVersion() { return 6; }
    static constexpr std::uint8_t minimumPeerVersion(Answer answer) {
        return answer == Answer::dontLockThisTime ? 7 : minimumPeerVersion();
    }
    static constexpr bool isSupported(Answer answer, std::uint8_t macVersion) {
        return macVersion >= minimumPeerVersion(answer);
    }

    Answer answer = Answer::lockNow;
    std::uint16_t id = 0;  // the warning answered

    // 15 01 answer id(2)
    std::vector<std::uint8_t> encode() const;
    // Exactly 5 bytes with an answer of 1 to 4.
    static std::optional<HeadsUpAnswerMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const HeadsUpAnswerMessage&) const = default;
};
static_assert(VersionedFrame<HeadsUpAnswerMessage>);

}  // namespace VelmorandCore
