#pragma once

#include <string>
#include <string_view>

#include "VelmorandCore/link/MacWarningCard.hpp"

namespace Velmorand {

// The card's words, shared by its window, the desktop's notification and the announcement.
std::string cardHeadlineText(VelmorandCore::MacWarningCard::Headline headline);
std::string cardHintText(VelmorandCore::MacWarningCard::Hint hint);
// What assistive technology reads out when the card shows: the headline, then the hint.
std::string cardAnnouncement(const VelmorandCore::MacWarningCard& card);
// The headline's case for the diagnostics log, without its seconds.
std::string_view cardHeadlineName(VelmorandCore::MacWarningCard::Headline headline);

}  // namespace Velmorand
