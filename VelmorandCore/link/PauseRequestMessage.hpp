#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"

namespace VelmorandCore {

// The phone asks the computer to pause, to extend the pause or to resume.
struct PauseRequestMessage {
    static constexpr std::uint8_t messageType = 0x14;
    static constexpr std::uint8_t messageVersion = 0x01;
    static constexpr std::size_t length = 6;
    // The longest pause or extension the computer accepts.
    static constexpr std::int64_t maxMinutes = 1'440;

    struct Pause {
        std::optional<std::int64_t> minutes;  // absent: until resumed
        bool operator==(const Pause&) const = default;
    };
    struct Extend {
        std::int64_t minutes = 0;
        bool operator==(const Extend&) const = default;
    };
    struct Resume {
        bool operator==(const Resume&) const = default;
    };
    using Action = std::variant<Pause, Extend, Resume>;

    Action action;

    // 14 01 action minutes(2) given. Action codes: pause 1, resume 2, extend 3. A pause of
    // 0 minutes or less is written open-ended; minutes are held to 0 to 65,535.
    std::vector<std::uint8_t> encode() const;
    // Exactly 6 bytes, minutes at most 1,440, the given-flag 0 or 1 (the minutes alone decide
    // whether a pause has a length); a resume carries 0 minutes, an extension at least 1.
    static std::optional<PauseRequestMessage> decode(std::span<const std::uint8_t> value);

    bool operator==(const PauseRequestMessage&) const = default;
};
static_assert(VersionedFrame<PauseRequestMessage>);

}  // namespace VelmorandCore
