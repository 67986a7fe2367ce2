/*
 * Maps the current setup step and its surrounding facts to the setup page: title, body, badge,
 * status line, hint, button, and the flags for the phone-app link, Start over and the
 * start-at-login box. setupPage visits the step variant and passes each step's own fields, plus
 * the facts that step needs, to one builder per step. All texts are looked up through localized.
 * Each button carries the action the view sends back when it is pressed.
 */
#include "Velmorand/views/SetupPage.hpp"

#include "VelmorandCore/support/Overloaded.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using namespace VelmorandCore;

namespace {

std::string text(std::string_view key) { return std::string(localized(key)); }

// Buttons and status lines are localized here, so the builders pass English keys.
SetupButton button(std::string_view title, SetupAction action) { return {text(title), action}; }

SetupStatusLine status(std::string_view line, SetupStatusKind kind) { return {text(line), kind}; }

SetupPage bluetoothPage(SetupBluetooth state, bool canOpenSettings, bool serviceMissing) {
    // notAsked and ready share one page, whose Continue button asks for Bluetooth.
    switch (state) {
        case SetupBluetooth::notAsked:
        case SetupBluetooth::ready:
            return {.title = text("Allow Bluetooth"),
                    .text = text("Velmorand uses Bluetooth to tell when your iPhone walks away."),
                    .button = button("Continue", SetupAction::allowBluetooth)};
        case SetupBluetooth::denied:
            // Nothing on this computer asks; only whoever set the bus policy can allow it.
            return {.badge = SetupStatusKind::problem,
                    .title = text("Bluetooth access is off"),
                    .text = text("Velmorand can’t work without it. This account isn’t allowed to use Bluetooth; ask "
                                 "whoever manages this computer."),
                    .status = status("Waiting for Bluetooth access", SetupStatusKind::problem)};
        case SetupBluetooth::off: {
            // The Open Bluetooth settings button appears only when the settings can be opened;
            // otherwise the page just waits for Bluetooth.
            SetupPage page{.badge = SetupStatusKind::problem,
                           .title = text("Turn Bluetooth on"),
                           .text = text("Bluetooth is off on this computer. Turn it on and Velmorand moves on by "
                                        "itself."),
                           .status = status("Waiting for Bluetooth", SetupStatusKind::problem)};
            if (canOpenSettings) page.button = button("Open Bluetooth settings", SetupAction::openBluetoothSettings);
            return page;
        }
        case SetupBluetooth::unsupported:
            // Without bluetoothd the computer may well have Bluetooth; the user can start it.
            return {.badge = SetupStatusKind::problem,
                    .title = text("Bluetooth isn’t available"),
                    .text = serviceMissing ? text("Velmorand can’t reach the Bluetooth service. Make sure Bluetooth "
                                                  "is installed and running.")
                                           : text("This computer doesn’t have the Bluetooth Velmorand needs.")};
    }
    // Reached only for a value outside the enum, and gives an empty page.
    return {};
}

SetupPage findPhonePage(bool slow, Seconds lookingFor) {
    SetupPage page{.title = text("Open Velmorand on your iPhone"),
                   .text = text("Keep it near this computer. Velmorand finds it by itself."),
                   .status = status("Looking for your iPhone…", SetupStatusKind::looking),
                   .phoneAppLink = true,
                   .startOver = true};
    // When slow, the hint starts as "Still looking" and changes to "Still nothing" once lookingFor
    // reaches SetupTiming::stillNothing.
    if (slow) {
        page.hint =
            lookingFor < SetupTiming::stillNothing
                ? text("Still looking. Make sure Bluetooth is on and Velmorand is open on your iPhone.")
                : text("Still nothing. Quit and reopen Velmorand on your iPhone, or turn Bluetooth off and on.");
    }
    return page;
}

SetupPage pairingPage(std::optional<Seconds> pairingFor) {
    SetupPage page{.title = text("Pairing with your iPhone"),
                   .text = text("Your iPhone is asking to pair."),
                   .status = status("Waiting for you to tap Pair on your iPhone", SetupStatusKind::looking),
                   .startOver = true};
    // The hint appears only once pairing has lasted noPairPrompt; a nullopt pairingFor never shows
    // it.
    if (pairingFor && *pairingFor >= SetupTiming::noPairPrompt) {
        page.hint = text(
            "No Pair prompt on your iPhone? Open Velmorand on it. Still nothing? Tap Start over, then "
            "restart both devices.");
    }
    return page;
}

SetupPage pairingCancelledPage(bool refused) {
    // refused picks between the phone rejecting the pairing and the user not yet tapping Pair.
    // Both offer Try again and Start over.
    return {.badge = SetupStatusKind::problem,
            .title = text("Pairing was canceled"),
            .text = refused ? text("Your iPhone didn’t accept the pairing. Restart your iPhone and this computer, "
                                   "then try again.")
                            : text("Your iPhone asks you to pair the first time. Tap Pair to finish."),
            .button = button("Try again", SetupAction::tryAgain),
            .startOver = true};
}

SetupPage donePage(bool phoneStillSettingUp, bool hasTray) {
    // The closing sentence points to the tray when there is one, and to the applications menu
    // otherwise.
    const auto where = hasTray ? text("Velmorand is in your system tray.")
                               : text("Open Velmorand from your applications menu to change its settings.");
    SetupPage page{.badge = SetupStatusKind::good,
                   .title = text("You’re set"),
                   .text = text("Velmorand locks your computer when you walk away with your iPhone. Try it: walk "
                                "away with your iPhone.") +
                           " " + where,
                   .startAtLoginBox = true,
                   .button = button("Done", SetupAction::done)};
    // The status line appears only while the phone is still finishing its own setup.
    if (phoneStillSettingUp) page.status = status("Waiting for you to finish on your iPhone", SetupStatusKind::looking);
    return page;
}

}  // namespace

SetupPage setupPage(const SetupPageFacts& facts) {
    // Overloaded gives one lambda per MacSetupStep alternative, so a new step needs its own lambda
    // here before this compiles.
    return std::visit(
        Overloaded{
            [&](const MacSetupStep::Bluetooth& s) {
                return bluetoothPage(s.state, facts.canOpenBluetoothSettings, facts.bluetoothServiceMissing);
            },
            [&](const MacSetupStep::FindPhone& s) { return findPhonePage(s.slow, facts.lookingFor); },
            [&](const MacSetupStep::Pairing&) { return pairingPage(facts.pairingFor); },
            [&](const MacSetupStep::PairingCancelled&) { return pairingCancelledPage(facts.pairingRefused); },
            [&](const MacSetupStep::Done& s) { return donePage(s.phoneStillSettingUp, facts.hasTray); },
        },
        facts.step.step);
}

}  // namespace Velmorand
