#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"

namespace Velmorand {

// The first section of the settings: problems only the user can fix, each an orange warning,
// most with the button that starts the fix. No warning, no section.
struct NeedsYouSectionPresenter {
    enum class Fix { none, openLockScreenSettings, startWatchingHere };

    struct Warning {
        std::string_view text;
        Fix fix = Fix::none;
        std::string_view button;  // empty with no fix

        bool operator==(const Warning&) const = default;
    };

    struct Inputs {
        std::optional<VelmorandCore::ProtocolHello> phoneHello;  // none before the phone's first
        bool lastLockFailed = false;
        bool isPaused = false;  // by a pause or a trusted network
        VelmorandCore::ScreenLockSetting passwordSetting = VelmorandCore::ScreenLockSetting::unknown();
        bool notWatching = false;
        bool gnome = false;  // the desktop's own names for its settings
        bool canOpenLockScreenSettings = false;
    };

    // In their fixed order: compatibility, failed lock, not watching. The app never updates
    // itself, so where it was started from is no problem of the user's.
    static std::vector<Warning> warnings(const Inputs& inputs);

    // Whether XDG_CURRENT_DESKTOP (a colon-separated list) names GNOME.
    static bool isGnome(std::string_view currentDesktop);
};

}  // namespace Velmorand
