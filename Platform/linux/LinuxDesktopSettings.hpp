#pragma once

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DesktopSettings.hpp"
#include "Platform/linux/Environment.hpp"

class QProcess;

namespace Velmorand {

// Of the panels `gnome-control-center --list` prints, the one with the screen-lock settings:
// its id changed between versions ("screen", then "lock", then a page of "privacy").
std::optional<std::string> gnomeScreenLockPanel(std::string_view panelList);

// The desktop's own settings app, chosen by the desktop: GNOME's control center (which refuses
// to start outside GNOME) or KDE's kcmshell. Programs are looked up on PATH and started
// detached with fixed arguments, never through a shell; a missing one means no panel. GNOME's
// screen-lock panel is read from the control center's list, which takes it a moment to print:
// the list is read in the background the first time the panel is asked for, and the panel
// counts as absent until it arrives.
class LinuxDesktopSettings final : public DesktopSettings {
public:
    explicit LinuxDesktopSettings(std::string_view currentDesktop = environmentVariable("XDG_CURRENT_DESKTOP"))
        : family_(desktopFamily(currentDesktop)) {}
    ~LinuxDesktopSettings() override;
    LinuxDesktopSettings(const LinuxDesktopSettings&) = delete;
    LinuxDesktopSettings& operator=(const LinuxDesktopSettings&) = delete;

    bool canOpen(DesktopPanel panel) override { return command(panel).has_value(); }
    bool open(DesktopPanel panel) override;

private:
    struct Command {
        std::string program;  // a full path
        std::vector<std::string> arguments;
    };
    std::optional<Command> command(DesktopPanel panel);
    std::optional<std::string> gnomeLockPanel(const std::string& program);
    void startListing(const std::string& program);
    void finishListing(std::optional<std::string> panel);
    void stopLister();

    DesktopFamily family_;
    // Asked once; none until the list is read.
    std::optional<std::optional<std::string>> gnomeLockPanel_;
    QProcess* lister_ = nullptr;  // while the list is read
    QByteArray listed_;
};

}  // namespace Velmorand
