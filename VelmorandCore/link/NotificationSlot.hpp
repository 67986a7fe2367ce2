#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// What one notification place on the phone's screen shows.
enum class NotificationSlot : std::uint8_t { empty, warning, lockCard, followUp };

// The texts are the words of a problem report's audit line.
template <>
struct EnumTable<NotificationSlot> {
    static constexpr TextCase<NotificationSlot> cases[] = {
        {NotificationSlot::empty, "nothing"},
        {NotificationSlot::warning, "the warning"},
        {NotificationSlot::lockCard, "the lock card"},
        {NotificationSlot::followUp, "a follow-up"},
    };
};

// One report line on how the screen differs from what the trail says it should show;
// nothing when they agree. Not translated: it is read by the developers.
std::optional<std::string> auditLine(NotificationSlot expected, NotificationSlot onScreen);

}  // namespace VelmorandCore
