/*
 * Builds the warnings of the settings' needs-you section from one snapshot of inputs. The checks
 * run in a fixed order: the protocol compatibility notice, then a failed last lock, then not
 * watching. Each check only appends, so anywhere from none to three warnings come back. isGnome
 * reads the desktop the same way as the code that picks the settings app.
 */
#include "Velmorand/views/NeedsYouSectionPresenter.hpp"

#include "Platform/DesktopSettings.hpp"
#include "VelmorandCore/link/Compatibility.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

std::vector<NeedsYouSectionPresenter::Warning> NeedsYouSectionPresenter::warnings(const Inputs& inputs) {
    std::vector<Warning> found;
    // Compares this side's current and oldest supported protocol versions with the phone's hello.
    // A notice text comes back only when the check has something to tell the mac side.
    const auto compatibility = VelmorandCore::checkCompatibility(
        {VelmorandCore::ProtocolVersion::current, VelmorandCore::ProtocolVersion::oldestPeer}, inputs.phoneHello);
    if (const auto notice =
            VelmorandCore::CompatibilityNotice::text(compatibility, VelmorandCore::CompatibilityNotice::Side::mac)) {
        found.push_back({.text = *notice});
    }
    // A failed lock is not reported while paused. When the screen lock already asks for the
    // password at once, the user has nothing to change, so the warning is the plain sentence with
    // no button.
    if (inputs.lastLockFailed && !inputs.isPaused) {
        if (inputs.passwordSetting.isImmediate()) {
            found.push_back({.text = localized("The last lock didn’t work.")});
        } else {
            Warning warning{
                .text = inputs.gnome ? localized("The last lock didn’t work. Turn on “Automatic Screen Lock” and set "
                                                 "“Automatic Screen Lock Delay” to “Screen Turns Off”.")
                                     : localized("The last lock didn’t work. Make sure your desktop locks the screen "
                                                 "and asks for your password at once."),
            };
            // Without a way to open the settings, the warning keeps Fix::none and an empty button.
            if (inputs.canOpenLockScreenSettings) {
                warning.fix = Fix::openLockScreenSettings;
                warning.button = localized("Open Lock Screen settings");
            }
            found.push_back(warning);
        }
    }
    if (inputs.notWatching) {
        found.push_back({
            .text = localized("Velmorand isn’t watching yet: your iPhone’s signal is too weak where you are, so the "
                              "computer wouldn’t lock when you walk away."),
            .fix = Fix::startWatchingHere,
            .button = localized("Start watching here"),
        });
    }
    return found;
}

bool NeedsYouSectionPresenter::isGnome(std::string_view currentDesktop) {
    // The same reading as the one that picks the settings app, so the warning names the
    // settings that the button opens.
    return desktopFamily(currentDesktop) == DesktopFamily::gnome;
}

}  // namespace Velmorand
