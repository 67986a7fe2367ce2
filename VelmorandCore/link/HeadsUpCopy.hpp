#pragma once

#include <string>
#include <string_view>

// The texts of the phone's warning notification and of its answers.
namespace VelmorandCore::HeadsUpCopy {

inline constexpr int pauseMinutes = 60;  // how long the pause answer pauses

// "<name> may lock soon", or "Your Mac may lock soon" for an empty name.
std::string warningTitle(std::string_view computerName);
std::string_view warningBody();
std::string_view endedAnswerTitle();
std::string_view endedAnswerBody();
std::string_view lockNowTitle();
std::string_view stillHereTitle();
std::string_view dontLockThisTimeTitle();
std::string_view pauseTitle();

}  // namespace VelmorandCore::HeadsUpCopy
