#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Velmorand {

// What the command line asks for: the simulated world instead of the real one, the
// velmorand: URLs to open (the desktop entry's %u), the app model's own switches, or only the
// usage or the version.
struct LaunchOptions {
    bool simulated = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> urls;
    std::vector<std::string> arguments;  // the app model's switches
    std::optional<std::string> refused;  // an argument the program does not know

    static LaunchOptions parse(std::span<char* const> argv);
};

// The exit statuses besides 0.
inline constexpr int urlsNotDelivered = 1;
inline constexpr int usageError = 2;

// `velmorand --help`'s text.
std::string usageText();

// Whether a graphical session is there to show windows on: an X or Wayland display, or a Qt
// platform chosen by hand (offscreen, for one).
bool hasDisplay();

}  // namespace Velmorand
