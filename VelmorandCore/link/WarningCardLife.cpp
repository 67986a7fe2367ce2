#include "VelmorandCore/link/WarningCardLife.hpp"

namespace VelmorandCore::WarningCardLife {

bool isOld(Date deliveredAt, Date now) { return now - deliveredAt >= life; }

bool Card::canEnd(Date now, std::optional<std::uint16_t> id) const {
    if (!warningID || !isOld(deliveredAt, now)) return false;
    return !id || id == warningID;
}

}  // namespace VelmorandCore::WarningCardLife
