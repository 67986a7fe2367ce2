/*
 * Checks setupPage, which turns a MacSetupStep plus flags and elapsed times into the setup
 * window's page. The page has a title, badge, text, status line, hint, an optional button, and
 * extras such as Start over, a phone app link and a start-at-login box. Steps are variants:
 * Bluetooth carries a SetupBluetooth state, FindPhone and Done carry a bool, and the rest carry
 * nothing. Inputs are built with designated initialisers and rely on defaults. Omitting
 * canOpenBluetoothSettings leaves it false, and omitting hasTray leaves it true, as the tray text
 * shows.
 */
#include "Velmorand/views/SetupPage.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Velmorand {
namespace {

using VelmorandCore::MacSetupStep;
using VelmorandCore::Seconds;
using VelmorandCore::SetupBluetooth;
using Kind = SetupStatusKind;

// Wraps a Bluetooth state in its step variant.
MacSetupStep bluetooth(SetupBluetooth state) { return {MacSetupStep::Bluetooth{state}}; }

// Heading, badge, the page's button, and whether it offers "Start over".
TEST(SetupPage, EachStepHasItsPage) {
    struct Case {
        MacSetupStep step;
        std::optional<Kind> badge;
        std::string title;
        std::optional<SetupAction> action;
        bool startOver;
    };
    // notAsked and ready share one page. Among the Bluetooth states only off offers a settings
    // button. Start over appears only on finding the phone, pairing and a cancelled pairing.
    const Case cases[] = {
        {bluetooth(SetupBluetooth::notAsked), std::nullopt, "Allow Bluetooth", SetupAction::allowBluetooth, false},
        {bluetooth(SetupBluetooth::ready), std::nullopt, "Allow Bluetooth", SetupAction::allowBluetooth, false},
        {bluetooth(SetupBluetooth::denied), Kind::problem, "Bluetooth access is off", std::nullopt, false},
        {bluetooth(SetupBluetooth::off), Kind::problem, "Turn Bluetooth on", SetupAction::openBluetoothSettings, false},
        {bluetooth(SetupBluetooth::unsupported), Kind::problem, "Bluetooth isn’t available", std::nullopt, false},
        {{MacSetupStep::FindPhone{}}, std::nullopt, "Open Velmorand on your iPhone", std::nullopt, true},
        {{MacSetupStep::Pairing{}}, std::nullopt, "Pairing with your iPhone", std::nullopt, true},
        {{MacSetupStep::PairingCancelled{}}, Kind::problem, "Pairing was canceled", SetupAction::tryAgain, true},
        {{MacSetupStep::Done{}}, Kind::good, "You’re set", SetupAction::done, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // canOpenBluetoothSettings is set so the off page keeps its button in this table.
        const auto page = setupPage({.step = c.step, .canOpenBluetoothSettings = true});
        EXPECT_EQ(page.badge, c.badge);
        EXPECT_EQ(page.title, c.title);
        // Compares only the button's action, or nullopt when the page has none.
        EXPECT_EQ(page.button ? std::optional(page.button->action) : std::nullopt, c.action);
        EXPECT_EQ(page.startOver, c.startOver);
    }
}

TEST(SetupPage, BluetoothPagesSayWhatTheyWaitFor) {
    // Denied has no button, so the status line is all that tells the user what the page waits for.
    const auto denied = setupPage({.step = bluetooth(SetupBluetooth::denied), .canOpenBluetoothSettings = true});
    EXPECT_EQ(denied.text,
              "Velmorand can’t work without it. This account isn’t allowed to use Bluetooth; ask whoever manages this "
              "computer.");
    EXPECT_EQ(denied.status, (SetupStatusLine{"Waiting for Bluetooth access", Kind::problem}));

    const auto off = setupPage({.step = bluetooth(SetupBluetooth::off), .canOpenBluetoothSettings = true});
    EXPECT_EQ(off.status, (SetupStatusLine{"Waiting for Bluetooth", Kind::problem}));
    EXPECT_EQ(off.button, (SetupButton{"Open Bluetooth settings", SetupAction::openBluetoothSettings}));
    // A desktop whose settings app we cannot open gets no button.
    EXPECT_EQ(setupPage({.step = bluetooth(SetupBluetooth::off)}).button, std::nullopt);

    // Unsupported for want of BlueZ is something the user can mend, and the page says how.
    const auto noService = setupPage({.step = bluetooth(SetupBluetooth::unsupported), .bluetoothServiceMissing = true});
    EXPECT_EQ(noService.title, "Bluetooth isn’t available");
    EXPECT_EQ(noService.text,
              "Velmorand can’t reach the Bluetooth service. Make sure Bluetooth is installed and running.");
    EXPECT_EQ(noService.button, std::nullopt);
}

TEST(SetupPage, SlowStepsBringTheirHints) {
    const std::string stillLooking = "Still looking. Make sure Bluetooth is on and Velmorand is open on your iPhone.";
    const std::string stillNothing =
        "Still nothing. Quit and reopen Velmorand on your iPhone, or turn Bluetooth off and on.";
    const std::string noPrompt =
        "No Pair prompt on your iPhone? Open Velmorand on it. Still nothing? Tap Start over, then restart both "
        "devices.";
    struct Case {
        MacSetupStep step;
        double looking;
        std::optional<double> pairing;
        std::optional<std::string> hint;
    };
    // FindPhone{true} gives the first hint from 15 s to under 60 s and the second from 60 s.
    // FindPhone{false} at 14.9 s gives none. The pairing hint follows pairingFor alone, from 30 s,
    // whatever lookingFor says.
    const Case cases[] = {
        {{MacSetupStep::FindPhone{false}}, 14.9, std::nullopt, std::nullopt},
        {{MacSetupStep::FindPhone{true}}, 15, std::nullopt, stillLooking},
        {{MacSetupStep::FindPhone{true}}, 59.9, std::nullopt, stillLooking},
        {{MacSetupStep::FindPhone{true}}, 60, std::nullopt, stillNothing},
        {{MacSetupStep::Pairing{}}, 100, std::nullopt, std::nullopt},
        {{MacSetupStep::Pairing{}}, 100, 29.9, std::nullopt},
        {{MacSetupStep::Pairing{}}, 100, 30, noPrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.looking) + " " + std::to_string(c.pairing.value_or(-1)));
        const auto page = setupPage({.step = c.step,
                                     .lookingFor = Seconds(c.looking),
                                     .pairingFor = c.pairing ? std::optional(Seconds(*c.pairing)) : std::nullopt});
        EXPECT_EQ(page.hint, c.hint);
    }
    // Default inputs on the find step give a looking status and the phone app link.
    const auto looking = setupPage({.step = {MacSetupStep::FindPhone{}}});
    EXPECT_EQ(looking.status, (SetupStatusLine{"Looking for your iPhone…", Kind::looking}));
    EXPECT_TRUE(looking.phoneAppLink);
}

TEST(SetupPage, CancelledPairingAsksToRestartOnlyAfterRefusals) {
    EXPECT_EQ(setupPage({.step = {MacSetupStep::PairingCancelled{}}}).text,
              "Your iPhone asks you to pair the first time. Tap Pair to finish.");
    // pairingRefused swaps the plain retry text for the restart advice.
    EXPECT_EQ(setupPage({.step = {MacSetupStep::PairingCancelled{}}, .pairingRefused = true}).text,
              "Your iPhone didn’t accept the pairing. Restart your iPhone and this computer, then try again.");
}

TEST(SetupPage, DonePageNamesWhereTheAppLives) {
    const std::string start =
        "Velmorand locks your computer when you walk away with your iPhone. Try it: walk away with your iPhone. ";
    // Done{false} with the default hasTray names the tray, shows no status and offers the
    // start-at-login box.
    const auto tray = setupPage({.step = {MacSetupStep::Done{false}}});
    EXPECT_EQ(tray.text, start + "Velmorand is in your system tray.");
    EXPECT_EQ(tray.status, std::nullopt);
    EXPECT_TRUE(tray.startAtLoginBox);
    EXPECT_EQ(setupPage({.step = {MacSetupStep::Done{false}}, .hasTray = false}).text,
              start + "Open Velmorand from your applications menu to change its settings.");
    // Done stays offered while the phone still sets up.
    const auto waiting = setupPage({.step = {MacSetupStep::Done{true}}});
    EXPECT_EQ(waiting.status, (SetupStatusLine{"Waiting for you to finish on your iPhone", Kind::looking}));
    EXPECT_EQ(waiting.button, (SetupButton{"Done", SetupAction::done}));
}

}  // namespace
}  // namespace Velmorand
