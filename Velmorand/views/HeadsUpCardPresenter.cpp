/*
 * Maps a warning card and the high-contrast flag to the plain values the heads-up card view draws.
 */
#include "Velmorand/views/HeadsUpCardPresenter.hpp"

#include "Velmorand/link/HeadsUpCardText.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

HeadsUpCardLook headsUpCardLook(const VelmorandCore::MacWarningCard& card, bool highContrast) {
    // High contrast makes the background opaque (1.0 instead of 0.96) and the border stronger
    // (opacity 0.6 at 1.5 points instead of 0.08 at 0.5).
    return {
        .headline = cardHeadlineText(card.headline),
        .hint = cardHintText(card.hint),
        .button = std::string(VelmorandCore::localized("I’m here")),
        .buttonHint = std::string(VelmorandCore::localized("Tells Velmorand you are at your computer.")),
        .accessibleName = cardAnnouncement(card),
        .backgroundOpacity = highContrast ? 1.0 : 0.96,
        .borderOpacity = highContrast ? 0.6 : 0.08,
        .borderWidth = highContrast ? 1.5 : 0.5,
    };
}

}  // namespace Velmorand
