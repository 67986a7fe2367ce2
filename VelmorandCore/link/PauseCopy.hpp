#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"

// The pause texts: the computer's pause row and menu, the switch and help for other apps,
// and the phone's pause notifications. An end time is a clock time the caller formatted
// (11:40); an empty computer name reads "your Mac".
namespace VelmorandCore::PauseCopy {

std::string_view pauseTitle();
std::string_view howLongPrompt();
std::string_view pausedTitle();
std::string_view resumeButton();
std::string_view resumeNowButton();
std::string_view addHourButton();
std::string_view resumeMenuItem();
std::string_view notYetButton();
std::string_view allowOtherAppsToggle();
std::string_view allowOtherAppsHelp();
std::string_view yourMac();
std::string_view otherAppsHeading();
std::string_view agentIntro();

struct MenuItem {
    std::optional<std::int64_t> minutes;  // absent: until resumed
    std::string_view text;
    bool operator==(const MenuItem&) const = default;
};
// The pause menu: the three preset lengths, then open-ended.
std::array<MenuItem, 4> menuItems();

// For the user to paste into a coding tool's instruction file; not translated, since the
// tool reads it. The commands go through xdg-open: Debian's `open` is openvt.
inline constexpr std::string_view agentInstructions =
    "## Velmorand\n"
    "Velmorand locks this computer when my iPhone walks away. Before a task that needs the screen or the keychain, "
    "pause Velmorand for about as long as the task takes:\n"
    "xdg-open \"velmorand://pause?minutes=60&from=Claude\"\n"
    "When the task is done:\n"
    "xdg-open \"velmorand://resume\"\n"
    "A pause lasts at most 4 hours, and only works if \"Let other apps pause Velmorand\" is on in Velmorand's "
    "settings. If it isn\u2019t ended, it ends on its own at the time you gave, 4 hours at most.";

// "Velmorand is paused until 11:40", or the paused title without an end time.
std::string statusLine(std::optional<std::string_view> endTime);
// The line under the pause row; nothing when not paused. Without an end time or minutes
// left it reads as open-ended.
std::optional<std::string> caption(const PauseStatusMessage& status, std::optional<std::string_view> endTime,
                                   std::string_view macName);
std::string notificationTitle(const PauseNoticeMessage& notice);
std::string notificationBody(const PauseNoticeMessage& notice, std::optional<std::string_view> endTime,
                             std::string_view macName);
// A length of time in words, never below one minute: "1 hour 30 minutes".
std::string duration(std::int64_t minutes);

}  // namespace VelmorandCore::PauseCopy
