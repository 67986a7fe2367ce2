#pragma once

namespace VelmorandCore {

// Which sections the computer's settings page shows. Before pairing there is nothing to
// set, learn or count, so every flag follows whether a phone is paired.
struct MacPageVisibility {
    bool showsLockControls = false;
    bool showsLearnedNotes = false;
    bool showsSoFar = false;
    bool showsTools = false;

    constexpr explicit MacPageVisibility(bool paired)
        : showsLockControls(paired), showsLearnedNotes(paired), showsSoFar(paired), showsTools(paired) {}

    constexpr bool operator==(const MacPageVisibility&) const = default;
};

// Which sections the phone's settings page shows; the phone app decides both.
struct PhonePageVisibility {
    bool showsUsage = false;
    bool showsSettingsFooter = false;

    constexpr PhonePageVisibility(bool usage, bool settingsFooter)
        : showsUsage(usage), showsSettingsFooter(settingsFooter) {}

    constexpr bool operator==(const PhonePageVisibility&) const = default;
};

}  // namespace VelmorandCore
