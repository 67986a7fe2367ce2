/*
 * Turns a card's headline and hint into localized words for display and speech, and into fixed
 * case names for the diagnostics log.
 */
#include "Velmorand/link/HeadsUpCardText.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::MacWarningCard;

std::string cardHeadlineText(MacWarningCard::Headline headline) {
    switch (headline.kind()) {
        case MacWarningCard::Headline::Kind::lockingIn:
            // The seconds are widened to long long so that they match the %lld in the format.
            return VelmorandCore::localizedFormat("Locking in %lld s", {static_cast<long long>(headline.seconds())});
        case MacWarningCard::Headline::Kind::lockingNow: return std::string(VelmorandCore::localized("Locking now"));
        // This computer's own wording; the phone's warning title for a nameless computer keeps the phone's.
        case MacWarningCard::Headline::Kind::maySoon:
            return std::string(VelmorandCore::localized("Your computer may lock soon"));
    }
    // Reached only for a kind value outside the listed cases, which yields an empty string.
    return {};
}

std::string cardHintText(MacWarningCard::Hint hint) {
    switch (hint) {
        case MacWarningCard::Hint::iPhoneMoving:
            return std::string(VelmorandCore::localized("Your iPhone is moving away."));
        case MacWarningCard::Hint::touchToStay:
            return std::string(VelmorandCore::localized("Touch the keyboard or trackpad to stay."));
    }
    return {};
}

std::string cardAnnouncement(const MacWarningCard& card) {
    // The headline and the hint are joined by a period and a space, so in English a 5 s card reads
    // "Locking in 5 s. Your iPhone is moving away."
    return cardHeadlineText(card.headline) + ". " + cardHintText(card.hint);
}

std::string_view cardHeadlineName(MacWarningCard::Headline headline) {
    switch (headline.kind()) {
        case MacWarningCard::Headline::Kind::lockingIn: return "lockingIn";
        case MacWarningCard::Headline::Kind::lockingNow: return "lockingNow";
        case MacWarningCard::Headline::Kind::maySoon: return "maySoon";
    }
    // Log names are never localized, so they stay the same in every language; an unknown kind logs
    // as a question mark.
    return "?";
}

}  // namespace Velmorand
