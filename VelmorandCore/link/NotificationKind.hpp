#pragma once

#include <array>
#include <cstdint>

#include "VelmorandCore/link/PauseNoticeMessage.hpp"

namespace VelmorandCore {

// The kinds of notification the phone shows: most for what happens on the computer, one
// (stoppedNotice) for the phone app itself having stopped.
enum class NotificationKind : std::uint8_t {
    warning,
    stoppedNotice,
    pauseReminder,
    pauseStarted,
    pauseEnded,
    lockCard,
    followUp,
    answerNotUsed,
};

inline constexpr std::array<NotificationKind, 8> allNotificationKinds{
    NotificationKind::warning,      NotificationKind::stoppedNotice, NotificationKind::pauseReminder,
    NotificationKind::pauseStarted, NotificationKind::pauseEnded,    NotificationKind::lockCard,
    NotificationKind::followUp,     NotificationKind::answerNotUsed,
};

// The kinds that ask the user to act before something happens on their own.
constexpr bool isFirstTier(NotificationKind kind) {
    return kind == NotificationKind::warning || kind == NotificationKind::stoppedNotice ||
           kind == NotificationKind::pauseReminder;
}

constexpr NotificationKind notificationKind(PauseNoticeMessage::Kind kind) {
    switch (kind) {
        case PauseNoticeMessage::Kind::started: return NotificationKind::pauseStarted;
        case PauseNoticeMessage::Kind::ended: return NotificationKind::pauseEnded;
        case PauseNoticeMessage::Kind::reminder: return NotificationKind::pauseReminder;
    }
    return NotificationKind::pauseStarted;
}

}  // namespace VelmorandCore
