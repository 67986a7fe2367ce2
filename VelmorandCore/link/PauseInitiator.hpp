#pragma once

#include <array>
#include <cstdint>

#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Who started a pause. Its raw value is the wire byte and the stored number.
enum class PauseInitiator : std::uint8_t {
    mac,    // the user at the computer
    phone,  // a pause request, the phone's paused switch or its answer to a warning
    app,    // another app, through the URL command
};

template <>
struct EnumTable<PauseInitiator> {
    static constexpr RawCase<PauseInitiator> cases[] = {
        {PauseInitiator::mac, 0},
        {PauseInitiator::phone, 1},
        {PauseInitiator::app, 2},
    };
};

namespace PauseLimits {

// The pause menu's lengths, in minutes.
inline constexpr std::array<std::int64_t, 3> presets{15, 60, 240};
// For a pause that must have a length but was asked for without one.
inline constexpr std::int64_t defaultMinutes = 60;
inline constexpr Seconds firstReminder{3'600};
inline constexpr Seconds reminderInterval{21'600};
inline constexpr std::int64_t labelMaxBytes = pauseLabelLimit;

// The longest pause an initiator may start, and the cap of an extension. Another app gets
// less, since the user did not ask for it themselves.
constexpr std::int64_t maxMinutes(PauseInitiator initiator) { return initiator == PauseInitiator::app ? 240 : 1'440; }

}  // namespace PauseLimits

}  // namespace VelmorandCore
