#include "VelmorandCore/link/EndedWarningMemory.hpp"

namespace VelmorandCore {

void EndedWarningMemory::remember(std::uint16_t endedID, Date date) {
    id = endedID;
    endedAt = date;
}

bool EndedWarningMemory::matches(std::uint16_t answeredID, Date now) {
    if (id != answeredID || !endedAt || !(now - *endedAt <= window)) return false;
    id.reset();
    endedAt.reset();
    return true;
}

}  // namespace VelmorandCore
