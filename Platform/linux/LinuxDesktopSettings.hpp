#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DesktopSettings.hpp"
#include "Platform/linux/Environment.hpp"

namespace Velmorand {

// Of the panels `gnome-control-center --list` prints, the one with the screen-lock settings:
// its id changed between versions ("screen", then "lock", then a page of "privacy").
std::optional<std::string> gnomeScreenLockPanel(std::string_view panelList);

// The desktop's own settings app, chosen by the desktop: GNOME's control center (which refuses
// to start outside GNOME) or KDE's kcmshell. Programs are looked up on PATH and started
// detached with fixed arguments, never through a shell; a missing one means no panel.
class LinuxDesktopSettings final : public DesktopSettings {
public:
    explicit LinuxDesktopSettings(std::string_view currentDesktop = environmentVariable("XDG_CURRENT_DESKTOP"))
        : family_(desktopFamily(currentDesktop)) {}

    bool canOpen(DesktopPanel panel) const override { return command(panel).has_value(); }
    bool open(DesktopPanel panel) override;

private:
    struct Command {
        std::string program;  // a full path
        std::vector<std::string> arguments;
    };
    std::optional<Command> command(DesktopPanel panel) const;
    std::optional<std::string> gnomeLockPanel(const std::string& program) const;

    DesktopFamily family_;
    // Asked once: the list takes the control center a moment to print.
    mutable std::optional<std::optional<std::string>> gnomeLockPanel_;
};

}  // namespace Velmorand
