/*
 * Checks that NeedsYouSectionPresenter::warnings turns an Inputs record into the warnings the
 * section shows, each with text, an optional button label and a Fix. The shown helper flattens
 * each warning to a "text|button" string. While doing so it checks that a warning has a button
 * label exactly when its fix is not Fix::none. A table covers single conditions, a second test
 * pins the order when several hold, and a third checks how isGnome reads a colon-separated desktop
 * string.
 */
#include "Velmorand/views/NeedsYouSectionPresenter.hpp"

#include <gtest/gtest.h>

namespace Velmorand {
namespace {

using Fix = NeedsYouSectionPresenter::Fix;
using Inputs = NeedsYouSectionPresenter::Inputs;
using VelmorandCore::ProtocolHello;
using VelmorandCore::ScreenLockSetting;

// Generic failure advice for desktops other than GNOME. It shows with the "Open Lock Screen
// settings" button when the panel can be opened, and with an empty button otherwise.
constexpr std::string_view elsewhere =
    "The last lock didn’t work. Make sure your desktop locks the screen and asks "
    "for your password at once.";
// GNOME wording names the exact settings to change instead of the generic advice.
constexpr std::string_view onGnome =
    "The last lock didn’t work. Turn on “Automatic Screen Lock” and set “Automatic "
    "Screen Lock Delay” to “Screen Turns Off”.";

// The warnings in force, as "text|button" lines.
std::vector<std::string> shown(const Inputs& inputs) {
    std::vector<std::string> lines;
    for (const auto& warning : NeedsYouSectionPresenter::warnings(inputs)) {
        lines.push_back(std::string(warning.text) + "|" + std::string(warning.button));
        // A warning without a fix must have an empty label, and one with a fix must have a label.
        // The warning text is streamed on failure to identify the case.
        EXPECT_EQ(warning.fix == Fix::none, warning.button.empty()) << warning.text;
    }
    return lines;
}

TEST(NeedsYouSectionPresenter, EachWarningComesWithWhatItReads) {
    struct Case {
        const char* name;
        Inputs inputs;
        std::vector<std::string> lines;
    };
    const std::string failedHere = std::string(elsewhere) + "|Open Lock Screen settings";
    // Hello {11,0} and {12,11} give nothing while {12,12} asks for an update. A pause hides the
    // failed-lock warning. A password asked immediately shortens the text and drops the button,
    // while a 60 s delay changes nothing.
    const Case cases[] = {
        {"all well", {.phoneHello = ProtocolHello{11, 0}}, {}},
        {"no hello yet", {}, {}},
        {"phone needs newer",
         {.phoneHello = ProtocolHello{12, 12}},
         {"Update Velmorand on this computer: your iPhone needs a newer version.|"}},
        {"phone needs 11", {.phoneHello = ProtocolHello{12, 11}}, {}},
        {"failed, paused", {.lastLockFailed = true, .isPaused = true}, {}},
        {"failed", {.lastLockFailed = true, .canOpenLockScreenSettings = true}, {failedHere}},
        {"failed, delay",
         {.lastLockFailed = true, .passwordSetting = ScreenLockSetting::delay(60), .canOpenLockScreenSettings = true},
         {failedHere}},
        {"failed, no panel", {.lastLockFailed = true}, {std::string(elsewhere) + "|"}},
        {"failed, GNOME",
         {.lastLockFailed = true, .gnome = true, .canOpenLockScreenSettings = true},
         {std::string(onGnome) + "|Open Lock Screen settings"}},
        {"failed, asks at once",
         {.lastLockFailed = true,
          .passwordSetting = ScreenLockSetting::immediately(),
          .canOpenLockScreenSettings = true},
         {"The last lock didn’t work.|"}},
        {"not watching",
         {.notWatching = true},
         {"Velmorand isn’t watching yet: your iPhone’s signal is too weak where you are, so the computer wouldn’t "
          "lock when you walk away.|Start watching here"}},
    };
    // An empty expected list means the section shows no warning at all for those inputs.
    for (const auto& c : cases) EXPECT_EQ(shown(c.inputs), c.lines) << c.name;
}

TEST(NeedsYouSectionPresenter, SeveralAtOnceInTheirFixedOrder) {
    // All three conditions at once give fixes none, none, startWatchingHere, pinning both count
    // and order. The failed-lock warning has no fix here because canOpenLockScreenSettings is left
    // false.
    const auto warnings = NeedsYouSectionPresenter::warnings({
        .phoneHello = ProtocolHello{13, 12},
        .lastLockFailed = true,
        .notWatching = true,
    });
    std::vector<Fix> fixes;
    for (const auto& warning : warnings) fixes.push_back(warning.fix);
    EXPECT_EQ(fixes, (std::vector<Fix>{Fix::none, Fix::none, Fix::startWatchingHere}));
}

TEST(NeedsYouSectionPresenter, GnomeIsOneEntryOfTheDesktopList) {
    struct Case {
        std::string_view desktop;
        bool gnome;
    };
    // Plain GNOME and the ubuntu and GNOME-Classic lists with a GNOME entry count. KDE:GNOME,
    // GNOME-Flashback, an empty string and a trailing colon do not.
    for (const auto& c :
         {Case{"GNOME", true}, Case{"ubuntu:GNOME", true}, Case{"GNOME-Classic:GNOME", true}, Case{"KDE", false},
          Case{"KDE:GNOME", false}, Case{"GNOME-Flashback", false}, Case{"", false}, Case{"XFCE:", false}}) {
        EXPECT_EQ(NeedsYouSectionPresenter::isGnome(c.desktop), c.gnome) << c.desktop;
    }
}

}  // namespace
}  // namespace Velmorand
