#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// The last warning that ended, for an answer that arrives after the end. Wall-clock dates.
struct EndedWarningMemory {
    static constexpr Seconds window{120};  // after the end, in which an answer still matches

    std::optional<std::uint16_t> id;
    std::optional<Date> endedAt;

    void remember(std::uint16_t endedID, Date date);
    // True at most once per remembered warning: a match empties the memory.
    bool matches(std::uint16_t answeredID, Date now);

    bool operator==(const EndedWarningMemory&) const = default;
};

}  // namespace VelmorandCore
