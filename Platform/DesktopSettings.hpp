#pragma once

#include <cstdint>
#include <string_view>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// The desktop's own settings panels that the app sends the user to.
enum class DesktopPanel { bluetooth, screenLock };

// The desktops whose settings app we know how to open at a panel.
enum class DesktopFamily { other, gnome, kde };

// The first desktop of XDG_CURRENT_DESKTOP's list ("ubuntu:GNOME") that we know.
DesktopFamily desktopFamily(std::string_view currentDesktop);

// Opens a panel of the desktop's settings app. Which app and which panel depend on the desktop;
// where none is known the view offers no button, so `canOpen` is asked first.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;
    // Never waits: asking may start the backend looking for the panel, which counts as absent
    // until it is found.
    virtual bool canOpen(DesktopPanel panel) = 0;
    // Whether the settings app was started.
    virtual bool open(DesktopPanel panel) = 0;

    // One more each time what `canOpen` answers may have changed, so a view that asked redraws.
    const VelmorandCore::Observable<std::uint64_t>& answers() const { return answers_; }

protected:
    void answersChanged() { answers_.set(answers_.value() + 1); }

private:
    VelmorandCore::Observable<std::uint64_t> answers_{0};
};

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::DesktopPanel> {
    static constexpr TextCase<Velmorand::DesktopPanel> cases[] = {
        {Velmorand::DesktopPanel::bluetooth, "bluetooth"},
        {Velmorand::DesktopPanel::screenLock, "screenLock"},
    };
};
