#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/values/LockVerdict.hpp"

// The phone's "Mac locked" notification: its identifiers and texts.
namespace VelmorandCore::LockNotice {

inline constexpr std::string_view categoryID = "com.velmorand.ios.locked.feedback";
inline constexpr std::string_view mistakeActionID = "com.velmorand.ios.locked.mistake";  // titled stillAtMacTitle
inline constexpr std::string_view goodActionID = "com.velmorand.ios.locked.good";        // titled walkedAwayTitle
inline constexpr std::string_view lockIDKey = "lockID";

std::string_view stillAtMacTitle();
std::string_view walkedAwayTitle();
std::string_view unknownMacName();
std::string_view body();
std::string_view bodyAnswered();
std::string_view bodyTooLate();

// "<name> locked"; an absent or blank name reads "Your Mac".
std::string title(std::optional<std::string_view> macName);

// The verdict that an action stands for.
std::optional<LockVerdict> verdict(std::string_view actionID);

}  // namespace VelmorandCore::LockNotice
