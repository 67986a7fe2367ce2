/*
 * Builds the settings form's face from the app's scanner, lock coordinator and preferences on
 * every call. It also lists for the view refresh the observables the form depends on. statusFacts
 * gathers the inputs of settingsStatusLine, and face turns that line into the header's status
 * label. Actions go straight to the controllers; checkForUpdatesSilently starts an automatic check
 * only when none is pending.
 */
#include "Velmorand/views/SettingsFormModel.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

SettingsStatusFacts SettingsFormModel::statusFacts() const {
    auto& scanner = app_.scanner();
    auto& lock = app_.lock();
    // The glyph inputs come from the menu-bar icon model, so the status line's attention rule
    // works from the same inputs as the icon.
    return {
        .link = scanner.link().value(),
        .glyph = app_.menuBarIcon().inputs(),
        .isPaused = lock.pause().value().isPaused,
        .heldByNetwork = lock.isHeldByNetwork().value(),
        .cantReach = scanner.cantReach().value(),
        .linkState = scanner.linkState().value(),
        .phase = scanner.monitor().status().value().phase,
        .phoneName = phoneDisplayName(scanner.phoneName().value()),
    };
}

SettingsFormModel::Face SettingsFormModel::face() const {
    auto& scanner = app_.scanner();
    auto& preferences = app_.preferences();
    // Unpaired, the header reads "Your iPhone" instead of a stored name.
    const bool paired = scanner.isPaired().value();
    const auto link = scanner.link().value();
    // The pair button is hidden once paired or when Bluetooth is unsupported. It is disabled while
    // a scan or a connection is under way.
    return {
        .visibility = VelmorandCore::MacPageVisibility(paired),
        .phoneHeader = paired ? phoneDisplayName(scanner.phoneName().value())
                              : std::string(VelmorandCore::localized("Your iPhone")),
        .status = PhoneStatusLabel::of(settingsStatusLine(statusFacts())),
        // Without Bluetooth pairing could not even start.
        .showsPairButton = !paired && link != PhoneScanner::Link::unsupported,
        .pairEnabled = link != PhoneScanner::Link::scanning && link != PhoneScanner::Link::connecting,
        .showsForgetRow = paired,
        .lockNotice = preferences.lockNoticeEnabled().value(),
        .startAtLogin = preferences.startAtLogin().value(),
        .showMenuBarIcon = preferences.showMenuBarIcon().value(),
    };
}

void SettingsFormModel::watch(ViewRefresh& refresh) const {
    auto& scanner = app_.scanner();
    auto& lock = app_.lock();
    auto& preferences = app_.preferences();
    refresh.watch(scanner.link());
    refresh.watch(scanner.isPaired());
    refresh.watch(scanner.phoneName());
    refresh.watch(scanner.cantReach());
    refresh.watch(scanner.linkState());
    // Status is watched only through its phase, the one field of it that statusFacts reads.
    refresh.watch(scanner.monitor().status(), [](const VelmorandCore::Status& status) { return status.phase; });
    refresh.watch(lock.pause());
    refresh.watch(lock.isHeldByNetwork());
    refresh.watch(lock.lastLockFailed());
    refresh.watch(lock.velmorandLockedAt());
    refresh.watch(app_.learning().notWatching());
    refresh.watch(preferences.lockNoticeEnabled());
    refresh.watch(preferences.startAtLogin());
    refresh.watch(preferences.showMenuBarIcon());
}

// Returns early when an update is ready or a probe is running, so a second check never starts on
// top of either.
void SettingsFormModel::checkForUpdatesSilently() {
    auto& updates = app_.updates();
    if (updates.readyVersion().value() || updates.probing().value()) return;
    updates.checkForUpdates(true);
}

}  // namespace Velmorand
