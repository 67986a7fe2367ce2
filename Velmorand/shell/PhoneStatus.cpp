/*
 * Turns the link state and glyph inputs into the phone's status lines. There is always a line for
 * the link, and an attention line only while the core shows the attention glyph for a reason other
 * than Bluetooth.
 */
#include "Velmorand/shell/PhoneStatus.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

// States before the phone can be found give fixed localized texts. Scanning, connecting and
// connected put `phoneName` into the "%@" slot of their localized format.
std::string PhoneStatus::linkLine(PhoneScanner::Link link, std::string_view phoneName) {
    using VelmorandCore::localized;
    using VelmorandCore::localizedFormat;
    switch (link) {
        case PhoneScanner::Link::unknown: return std::string(localized("Starting…"));
        case PhoneScanner::Link::bluetoothOff: return std::string(localized("Bluetooth is off"));
        case PhoneScanner::Link::unauthorized: return std::string(localized("Bluetooth access is off"));
        case PhoneScanner::Link::unsupported: return std::string(localized("Bluetooth isn’t available"));
        case PhoneScanner::Link::notPaired: return std::string(localized("No iPhone paired"));
        case PhoneScanner::Link::scanning: return localizedFormat("Looking for %@…", {phoneName});
        case PhoneScanner::Link::connecting: return localizedFormat("Connecting to %@…", {phoneName});
        case PhoneScanner::Link::connected: return localizedFormat("Connected to %@", {phoneName});
    }
    // Reached only for a link value outside the enum.
    return std::string(localized("Starting…"));
}

std::optional<std::string> PhoneStatus::attentionLine(const VelmorandCore::MenuBarGlyphInputs& inputs) {
    // Unusable Bluetooth gives no attention line, since the link line already names each of those
    // states.
    if (VelmorandCore::menuBarGlyph(inputs) != VelmorandCore::MenuBarGlyph::attention || inputs.bluetoothUnusable) {
        return std::nullopt;
    }
    // A failed lock comes first; any other attention case reads as not watching yet.
    if (inputs.lastLockFailed) return std::string(VelmorandCore::localized("The last lock didn’t work"));
    return std::string(VelmorandCore::localized("Not watching yet"));
}

}  // namespace Velmorand
