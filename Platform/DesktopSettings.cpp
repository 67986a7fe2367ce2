/*
 * Picks the desktop family by walking a colon-separated XDG_CURRENT_DESKTOP list in order.
 */
#include "Platform/DesktopSettings.hpp"

#include <algorithm>
#include <cctype>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

namespace {

// Compares byte by byte without ASCII case; unequal lengths never match.
bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

DesktopFamily desktopFamily(std::string_view currentDesktop) {
    // Each name is trimmed, and the first GNOME or KDE wins. For example, "ubuntu: gnome" skips
    // ubuntu and gives gnome. An empty list gives other.
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        const auto name = VelmorandCore::trimBlanks(currentDesktop.substr(0, colon));
        if (sameLetters(name, "GNOME")) return DesktopFamily::gnome;
        if (sameLetters(name, "KDE")) return DesktopFamily::kde;
        currentDesktop = colon == std::string_view::npos ? std::string_view() : currentDesktop.substr(colon + 1);
    }
    return DesktopFamily::other;
}

}  // namespace Velmorand
