#pragma once

#include <span>
#include <string>
#include <vector>

namespace Velmorand {

// What the command line asks for: the simulated world instead of the real one, the
// velmorand: URLs to open (the desktop entry's %u) and the rest, which the app model reads.
struct LaunchOptions {
    bool simulated = false;
    std::vector<std::string> urls;
    std::vector<std::string> arguments;

    static LaunchOptions parse(std::span<char* const> argv);
};

// Whether a graphical session is there to show windows on: an X or Wayland display, or a Qt
// platform chosen by hand (offscreen, for one).
bool hasDisplay();

}  // namespace Velmorand
