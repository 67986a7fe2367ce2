#pragma once

#include <string_view>
#include <vector>

#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"

// The identifiers under which the phone shows its pause notifications: a started pause and
// its reminders share one, so each replaces the last; an ended pause has its own.
namespace VelmorandCore::PauseCardSlot {

inline constexpr std::string_view pauseID = "velmorand.pause";
inline constexpr std::string_view endedID = "velmorand.pause.ended";

std::string_view id(PauseNoticeMessage::Kind kind);
// The identifier that id() does not give for this kind.
std::string_view otherID(PauseNoticeMessage::Kind kind);
// Once the computer is no longer paused, its pause notification is out of date.
std::vector<std::string_view> idsToClear(const PauseStatusMessage& status);

}  // namespace VelmorandCore::PauseCardSlot
