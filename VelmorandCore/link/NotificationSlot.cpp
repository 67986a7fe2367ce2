#include "VelmorandCore/link/NotificationSlot.hpp"

namespace VelmorandCore {

std::optional<std::string> auditLine(NotificationSlot expected, NotificationSlot onScreen) {
    if (expected == onScreen) return std::nullopt;
    const std::string shown(toText(onScreen));
    const std::string wanted(toText(expected));
    if (onScreen == NotificationSlot::empty) return "MISSING: expected " + wanted + " on screen, found nothing";
    if (expected == NotificationSlot::empty) return "found " + shown + " on screen that this log has no record of";
    return "on screen: " + shown + ", expected " + wanted;
}

}  // namespace VelmorandCore
