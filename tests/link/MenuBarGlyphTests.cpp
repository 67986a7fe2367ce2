#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VelmorandCore/link/MenuBarGlyph.hpp"

using namespace VelmorandCore;

TEST(MenuBarGlyph, TextsAndImageNames) {
    EXPECT_EQ(imageName(MenuBarGlyph::noPhone), "MenuBar-no-phone");
    EXPECT_EQ(imageName(MenuBarGlyph::attention), "MenuBar-attention");
    for (const auto glyph : allMenuBarGlyphs) EXPECT_EQ(fromText<MenuBarGlyph>(toText(glyph)), glyph);
    EXPECT_FALSE(fromText<MenuBarGlyph>("noPhone"));
    EXPECT_FALSE(fromText<MenuBarGlyph>("Armed"));
}

TEST(MenuBarGlyph, FirstMatchingRuleDecides) {
    using G = MenuBarGlyph;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MenuBarGlyphInputs inputs;
        G glyph;
        const char* label;
    };
    const Case cases[] = {
        {{}, G::noPhone, "Velmorand, iPhone not connected"},
        {{true, true, true, true, true, Seconds(1.0)},
         G::attention,
         "Velmorand, needs attention, Bluetooth is unavailable"},
        {{.isPaused = true, .lastLockFailed = true}, G::paused, "Velmorand, paused"},
        {{.isPaused = true, .notWatching = true}, G::paused, "Velmorand, paused"},
        {{.lastLockFailed = true, .notWatching = true},
         G::attention,
         "Velmorand, needs attention, the last lock did not work"},
        {{.notWatching = true, .secondsSinceVelmorandLock = Seconds(2.0)},
         G::attention,
         "Velmorand, needs attention, not watching yet"},
        {{.secondsSinceVelmorandLock = Seconds(0.0)}, G::locked, "Velmorand, locked your computer"},
        {{.phoneConnected = true, .isPaused = true, .secondsSinceVelmorandLock = Seconds(9.999)},
         G::locked,
         "Velmorand, locked your computer"},
        {{.phoneConnected = true, .secondsSinceVelmorandLock = Seconds(10.0)}, G::armed, "Velmorand, watching"},
        {{.secondsSinceVelmorandLock = Seconds(-0.5)}, G::noPhone, "Velmorand, iPhone not connected"},
        {{.secondsSinceVelmorandLock = Seconds(nan)}, G::noPhone, "Velmorand, iPhone not connected"},
        {{.phoneConnected = true, .isPaused = true}, G::paused, "Velmorand, paused"},
    };
    for (const auto& c : cases) {
        const auto result = evaluateMenuBarGlyph(c.inputs);
        EXPECT_EQ(result.glyph, c.glyph) << c.label;
        EXPECT_EQ(result.accessibilityLabel, c.label);
        EXPECT_EQ(menuBarGlyph(c.inputs), c.glyph);
        EXPECT_EQ(menuBarAccessibilityLabel(c.inputs), c.label);
    }
}
