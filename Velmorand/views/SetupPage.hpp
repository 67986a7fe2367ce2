#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/reports/SetupGate.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

enum class SetupStatusKind { looking, problem, good };

// A line under a page that says what setup waits for.
struct SetupStatusLine {
    std::string text;
    SetupStatusKind kind = SetupStatusKind::looking;
    bool operator==(const SetupStatusLine&) const = default;
};

// What a page's one prominent button does.
enum class SetupAction { allowBluetooth, openBluetoothSettings, tryAgain, done };

struct SetupButton {
    std::string title;
    SetupAction action = SetupAction::allowBluetooth;
    bool operator==(const SetupButton&) const = default;
};

// One page of the setup window as plain values, top to bottom.
struct SetupPage {
    std::optional<SetupStatusKind> badge;
    std::string title;
    std::string text;
    std::optional<SetupStatusLine> status;
    std::optional<std::string> hint;  // a slow step's advice
    bool phoneAppLink = false;
    bool startAtLoginBox = false;
    std::optional<SetupButton> button;
    bool startOver = false;  // in the footer, beside "Quit Velmorand"
    bool operator==(const SetupPage&) const = default;
};

// What a page depends on, read from the setup model, the scanner and the desktop.
struct SetupPageFacts {
    VelmorandCore::MacSetupStep step;
    bool pairingRefused = false;
    VelmorandCore::Seconds lookingFor{0};
    std::optional<VelmorandCore::Seconds> pairingFor;  // none outside the pairing step
    bool canOpenBluetoothSettings = false;
    bool bluetoothServiceMissing = false;  // why Bluetooth is unsupported: its service does not run
    bool hasTray = true;
};

namespace SetupTiming {
// Looking this long turns the first hint into the second.
inline constexpr VelmorandCore::Seconds stillNothing{60};
// Pairing this long brings the hint about the missing Pair prompt.
inline constexpr VelmorandCore::Seconds noPairPrompt{30};
}  // namespace SetupTiming

SetupPage setupPage(const SetupPageFacts& facts);

namespace SetupCopy {
inline constexpr std::string_view phoneAppLink = "Get Velmorand for iPhone";
inline constexpr std::string_view startAtLogin = "Start at login";
inline constexpr std::string_view startOver = "Start over";
inline constexpr std::string_view quit = "Quit Velmorand";
}  // namespace SetupCopy

}  // namespace Velmorand
