#include "VelmorandCore/link/MenuBarGlyph.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore {
namespace {

MenuBarGlyphEvaluation evaluation(MenuBarGlyph glyph, std::string_view key) {
    return MenuBarGlyphEvaluation{glyph, std::string(localized(key))};
}

}  // namespace

std::string imageName(MenuBarGlyph glyph) { return "MenuBar-" + std::string(toText(glyph)); }

MenuBarGlyphEvaluation evaluateMenuBarGlyph(const MenuBarGlyphInputs& in) {
    if (in.bluetoothUnusable) {
        return evaluation(MenuBarGlyph::attention, "Velmorand, needs attention, Bluetooth is unavailable");
    }
    if (!in.isPaused && in.lastLockFailed) {
        return evaluation(MenuBarGlyph::attention, "Velmorand, needs attention, the last lock did not work");
    }
    if (!in.isPaused && in.notWatching) {
        return evaluation(MenuBarGlyph::attention, "Velmorand, needs attention, not watching yet");
    }
    // A NaN fails both comparisons.
    const auto since = in.secondsSinceVelmorandLock;
    if (since && *since >= Seconds(0) && *since < menuBarLockedSeconds) {
        return evaluation(MenuBarGlyph::locked, "Velmorand, locked your computer");
    }
    if (in.isPaused) return evaluation(MenuBarGlyph::paused, "Velmorand, paused");
    if (in.phoneConnected) return evaluation(MenuBarGlyph::armed, "Velmorand, watching");
    return evaluation(MenuBarGlyph::noPhone, "Velmorand, iPhone not connected");
}

MenuBarGlyph menuBarGlyph(const MenuBarGlyphInputs& inputs) { return evaluateMenuBarGlyph(inputs).glyph; }

std::string menuBarAccessibilityLabel(const MenuBarGlyphInputs& inputs) {
    return evaluateMenuBarGlyph(inputs).accessibilityLabel;
}

}  // namespace VelmorandCore
