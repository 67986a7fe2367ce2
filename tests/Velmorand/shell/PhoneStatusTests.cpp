/*
 * Checks how the phone's status is worded: one line per link state with the device name inserted
 * verbatim, the attention line chosen from glyph inputs, that every template is a key in the
 * strings table, and which icon a status label carries. Each table case runs under SCOPED_TRACE so
 * a failure names the case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "Velmorand/shell/PhoneStatus.hpp"
#include "Velmorand/shell/PhoneStatusLabel.hpp"
#include "VelmorandCore/support/Strings.hpp"

using namespace Velmorand;
using Link = PhoneScanner::Link;
using VelmorandCore::MenuBarGlyphInputs;

namespace {

TEST(PhoneStatus, EveryLinkStateHasItsLineWithTheNameInsertedUnchanged) {
    struct Case {
        Link link;
        const char* line;
    };
    // The name contains "%@", a curly apostrophe and non-Latin letters, and it must come back
    // untouched, so it is not fed through the formatter a second time.
    const Case cases[] = {
        {Link::unknown, "Starting…"},
        {Link::bluetoothOff, "Bluetooth is off"},
        {Link::unauthorized, "Bluetooth access is off"},
        {Link::unsupported, "Bluetooth isn’t available"},
        {Link::notPaired, "No iPhone paired"},
        {Link::scanning, "Looking for Zoë’s %@ Телефон…"},
        {Link::connecting, "Connecting to Zoë’s %@ Телефон…"},
        {Link::connected, "Connected to Zoë’s %@ Телефон"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PhoneStatus::linkLine(c.link, "Zoë’s %@ Телефон"), c.line);
    }
}

TEST(PhoneStatus, TheAttentionLineWordsOnlyWhatTheGlyphAndNotBluetoothCallsFor) {
    struct Case {
        MenuBarGlyphInputs inputs;
        std::optional<std::string> line;
    };
    // The cases show that Bluetooth trouble and pauses suppress the line, that a failed lock
    // outranks not watching, and that a recent lock alone gives no line.
    const Case cases[] = {
        {{}, std::nullopt},
        {{.bluetoothUnusable = true, .lastLockFailed = true}, std::nullopt},
        {{.lastLockFailed = true, .notWatching = true}, "The last lock didn’t work"},
        {{.notWatching = true}, "Not watching yet"},
        {{.isPaused = true, .lastLockFailed = true}, std::nullopt},
        {{.isPaused = true, .notWatching = true, .secondsSinceVelmorandLock = VelmorandCore::Seconds(1)}, std::nullopt},
        {{.notWatching = true, .secondsSinceVelmorandLock = VelmorandCore::Seconds(1)}, "Not watching yet"},
        {{.phoneConnected = true, .secondsSinceVelmorandLock = VelmorandCore::Seconds(1)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.value_or("none"));
        EXPECT_EQ(PhoneStatus::attentionLine(c.inputs), c.line);
    }
}

TEST(PhoneStatus, EveryLineIsInTheStringsTable) {
    std::set<std::string_view> keys;
    for (const auto& entry : VelmorandCore::stringsTable()) keys.insert(entry.key);
    // The keys are the untranslated templates, with %@ where the name goes.
    for (const char* key :
         {"Starting…", "Bluetooth is off", "Bluetooth access is off", "Bluetooth isn’t available", "No iPhone paired",
          "Looking for %@…", "Connecting to %@…", "Connected to %@", "The last lock didn’t work", "Not watching yet"}) {
        EXPECT_TRUE(keys.contains(key)) << key;
    }
}

TEST(PhoneStatusLabel, TheSpinnerTakesTheDotsPlaceAndOnlyTheTextIsRead) {
    using Tone = PhoneStatus::Tone;
    using Icon = PhoneStatusLabel::Icon;
    struct Case {
        Tone tone;
        bool progress;
        Icon icon;
    };
    // Progress replaces the dot with a spinner whatever the tone; without progress, each tone has
    // its own dot colour.
    const Case cases[] = {
        {Tone::ready, false, Icon::greenDot},   {Tone::working, false, Icon::yellowDot},
        {Tone::idle, false, Icon::grayDot},     {Tone::attention, false, Icon::orangeDot},
        {Tone::attention, true, Icon::spinner}, {Tone::ready, true, Icon::spinner},
    };
    for (const auto& c : cases) {
        // Markup in the text is copied unchanged into both the title and the accessibility label.
        const PhoneStatus status{.tone = c.tone, .text = "Connecting to <b>Pixel</b>…", .showsProgress = c.progress};
        EXPECT_EQ(PhoneStatusLabel::of(status),
                  (PhoneStatusLabel{.title = status.text, .icon = c.icon, .accessibilityLabel = status.text}));
    }
}

}  // namespace
