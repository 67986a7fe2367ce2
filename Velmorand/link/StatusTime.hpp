#pragma once

#include <functional>
#include <string>

#include "VelmorandCore/support/Date.hpp"

namespace Velmorand {

// The time at the front of a status line.
using StatusTimeFormatter = std::function<std::string(VelmorandCore::Date)>;

// ICU's medium time style, without the date, in the given locale and time zone
// (an ICU locale name such as "en_US" and a zone id such as "Europe/Berlin").
StatusTimeFormatter mediumTimeFormatter(const std::string& locale, const std::string& zone);
// The same in the user's own locale and zone.
StatusTimeFormatter userTimeFormatter();

}  // namespace Velmorand
