#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore::WarningCardLife {

// How long the phone's warning notification lives once delivered.
inline constexpr Seconds life{30};

bool isOld(Date deliveredAt, Date now);

// A delivered warning notification.
struct Card {
    std::optional<std::uint16_t> warningID;
    Date deliveredAt;

    // Only a card of a known warning, once its life is over, and only for that warning's id
    // or for no particular one.
    bool canEnd(Date now, std::optional<std::uint16_t> id) const;

    bool operator==(const Card&) const = default;
};

}  // namespace VelmorandCore::WarningCardLife
