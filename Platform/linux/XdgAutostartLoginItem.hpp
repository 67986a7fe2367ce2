#pragma once

#include <string>
#include <string_view>

#include "Platform/LoginItem.hpp"

namespace Velmorand {

// Start at login as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/velmorand.desktop. The
// entry is enabled when it starts this executable and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false).
class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr std::string_view fileName = "velmorand.desktop";

    XdgAutostartLoginItem();
    XdgAutostartLoginItem(std::string folder, std::string executable);

    static std::string standardFolder();
    // The running program's path, from /proc/self/exe.
    static std::string currentExecutable();
    // The path without the mark the kernel adds once the program's file is deleted or replaced.
    static std::string withoutDeletedMark(std::string path);

    bool isEnabled() const override;
    Failure enable() override;
    Failure disable() override;

    // The Exec value that runs the executable with no arguments: quoted by the Desktop Entry
    // rules (", `, $ and \ escaped, then backslashes doubled again as in any string value),
    // % written as %%, and line breaks and tabs as their escapes.
    static std::string execValue(std::string_view executable);
    static std::string entryText(std::string_view executable);

private:
    std::string path() const { return folder_ + "/" + std::string(fileName); }

    std::string folder_;
    std::string executable_;
};

}  // namespace Velmorand
