/*
 * Opens only the panels the simulated desktop has, writing a transcript line for each one; the
 * test removes or restores panels.
 */
#include "Platform/sim/SimDesktopSettings.hpp"

#include <string>

namespace Velmorand {

bool SimDesktopSettings::open(DesktopPanel panel) {
    if (!canOpen(panel)) return false;
    world_.record("desktop settings: open " + std::string(VelmorandCore::toText(panel)));
    return true;
}

void SimDesktopSettings::setHasPanel(DesktopPanel panel, bool has) {
    if (has) {
        missing_.erase(panel);
    } else {
        missing_.insert(panel);
    }
    // Listeners are told after every call, even when the panel's presence did not change.
    answersChanged();
}

}  // namespace Velmorand
