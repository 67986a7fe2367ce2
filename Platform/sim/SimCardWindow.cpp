/*
 * Writes each shown or hidden card as a line of the simulated world's transcript, for example
 * "card: show (locking in 5 s, touch to stay)", and keeps the shown card for showing().
 */
#include "Platform/sim/SimCardWindow.hpp"

#include <string>

namespace Velmorand {

using VelmorandCore::MacWarningCard;

namespace {

std::string headlineText(MacWarningCard::Headline headline) {
    switch (headline.kind()) {
        case MacWarningCard::Headline::Kind::lockingIn:
            return "locking in " + std::to_string(headline.seconds()) + " s";
        case MacWarningCard::Headline::Kind::lockingNow: return "locking now";
        case MacWarningCard::Headline::Kind::maySoon: return "may lock soon";
    }
    // Reached only for a kind value outside the three cases above.
    return "?";
}

std::string hintText(MacWarningCard::Hint hint) {
    // Every hint other than touchToStay gets the second text.
    return hint == MacWarningCard::Hint::touchToStay ? "touch to stay" : "iPhone moving";
}

}  // namespace

void SimCardWindow::show(const MacWarningCard& card) {
    showing_ = card;
    world_.record("card: show (" + headlineText(card.headline) + ", " + hintText(card.hint) + ")");
}

void SimCardWindow::hide() {
    showing_.reset();
    world_.record("card: hide");
}

}  // namespace Velmorand
