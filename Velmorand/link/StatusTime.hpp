#pragma once

#include <functional>
#include <string>

#include "VelmorandCore/support/Date.hpp"

namespace Velmorand {

// A time of day as text: at the front of a status line, or a pause's end in a note.
using StatusTimeFormatter = std::function<std::string(VelmorandCore::Date)>;

// ICU's medium time style, without the date, in the given locale and time zone
// (an ICU locale name such as "en_US" and a zone id such as "Europe/Berlin").
StatusTimeFormatter mediumTimeFormatter(const std::string& locale, const std::string& zone);
// ICU's short time style ("11:40 AM"), for an end time in a note.
StatusTimeFormatter shortTimeFormatter(const std::string& locale, const std::string& zone);
// The same in the user's own locale and zone.
StatusTimeFormatter userTimeFormatter();
// A date in ICU's medium style ("May 1, 2024") with the short time, in the given locale and zone.
StatusTimeFormatter dateTimeFormatter(const std::string& locale, const std::string& zone);

}  // namespace Velmorand
