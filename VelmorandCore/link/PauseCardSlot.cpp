#include "VelmorandCore/link/PauseCardSlot.hpp"

namespace VelmorandCore::PauseCardSlot {

std::string_view id(PauseNoticeMessage::Kind kind) {
    return kind == PauseNoticeMessage::Kind::ended ? endedID : pauseID;
}

std::string_view otherID(PauseNoticeMessage::Kind kind) {
    return kind == PauseNoticeMessage::Kind::ended ? pauseID : endedID;
}

std::vector<std::string_view> idsToClear(const PauseStatusMessage& status) {
    if (status.isPaused) return {};
    return {pauseID};
}

}  // namespace VelmorandCore::PauseCardSlot
