/*
 * Builds the localized texts of the Advanced section. It also derives the section's state from
 * plain inputs on each call and stores nothing between calls.
 */
#include "Velmorand/views/DeveloperToolsPresenter.hpp"

#include "VelmorandCore/link/PauseCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

DeveloperToolsPresenter::Texts DeveloperToolsPresenter::texts() {
    return {
        .advanced = localized("Advanced"),
        .allowOtherApps = VelmorandCore::PauseCopy::allowOtherAppsToggle(),
        .allowOtherAppsHelp = VelmorandCore::PauseCopy::allowOtherAppsHelp(),
        .testLockCard = localized("Send a test lock notification to iPhone"),
        .testHeadsUpCard = localized("Send a test notification to this computer"),
    };
}

DeveloperToolsPresenter::State DeveloperToolsPresenter::state(bool showAdvanced, PhoneScanner::Link link,
                                                              const std::optional<std::string>& lastOutcome) {
    // Example: `showAdvanced` true with the link connected gives "Expanded" and an enabled test
    // lock card; any other link state disables the card. The outcome passes through unchanged,
    // including none.
    return {
        .disclosure = localized(showAdvanced ? "Expanded" : "Collapsed"),
        .outcome = lastOutcome,
        .testLockCardEnabled = link == PhoneScanner::Link::connected,
    };
}

}  // namespace Velmorand
