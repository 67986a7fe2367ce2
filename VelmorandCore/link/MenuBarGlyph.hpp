#pragma once

#include <array>
#include <optional>
#include <string>

#include "VelmorandCore/support/EnumTable.hpp"

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The app's state as one tray glyph.
enum class MenuBarGlyph {
    armed,
    paused,
    noPhone,
    locked,
    attention,
};

inline constexpr std::array<MenuBarGlyph, 5> allMenuBarGlyphs{
    MenuBarGlyph::armed, MenuBarGlyph::paused, MenuBarGlyph::noPhone, MenuBarGlyph::locked, MenuBarGlyph::attention,
};

// How long after one of the app's own locks the locked glyph shows, in seconds.
inline constexpr Seconds menuBarLockedSeconds{10};

template <>
struct EnumTable<MenuBarGlyph> {
    static constexpr TextCase<MenuBarGlyph> cases[] = {
        {MenuBarGlyph::armed, "armed"},   {MenuBarGlyph::paused, "paused"},       {MenuBarGlyph::noPhone, "no-phone"},
        {MenuBarGlyph::locked, "locked"}, {MenuBarGlyph::attention, "attention"},
    };
};

std::string imageName(MenuBarGlyph glyph);  // "MenuBar-" + text

// The facts the tray icon gathers.
struct MenuBarGlyphInputs {
    bool bluetoothUnusable = false;
    bool phoneConnected = false;
    bool isPaused = false;  // by a pause or by the network hold
    bool lastLockFailed = false;
    bool notWatching = false;
    std::optional<Seconds> secondsSinceVelmorandLock;  // uptime since the app's own last lock

    bool operator==(const MenuBarGlyphInputs&) const = default;
};

// The glyph and its spoken label, from one evaluation so the two always agree.
struct MenuBarGlyphEvaluation {
    MenuBarGlyph glyph = MenuBarGlyph::noPhone;
    std::string accessibilityLabel;

    bool operator==(const MenuBarGlyphEvaluation&) const = default;
};

MenuBarGlyphEvaluation evaluateMenuBarGlyph(const MenuBarGlyphInputs& inputs);
MenuBarGlyph menuBarGlyph(const MenuBarGlyphInputs& inputs);
std::string menuBarAccessibilityLabel(const MenuBarGlyphInputs& inputs);

}  // namespace VelmorandCore
