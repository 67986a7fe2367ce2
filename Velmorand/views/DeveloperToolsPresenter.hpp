#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Velmorand/link/PhoneScanner.hpp"

namespace Velmorand {

// The settings' "Advanced" section: a disclosure row over the signal section, the switch that
// lets other apps pause locking, the instructions for them, the last lock outcome and two
// test buttons.
struct DeveloperToolsPresenter {
    struct Texts {
        std::string_view advanced;
        std::string_view allowOtherApps;
        std::string_view allowOtherAppsHelp;
        std::string_view testLockCard;
        std::string_view testHeadsUpCard;
    };
    static Texts texts();

    struct State {
        std::string_view disclosure;         // what a screen reader says of the row
        std::optional<std::string> outcome;  // the coordinator's last outcome, shown as it stands
        bool testLockCardEnabled = false;    // a card needs the phone on the link

        bool operator==(const State&) const = default;
    };
    static State state(bool showAdvanced, PhoneScanner::Link link, const std::optional<std::string>& lastOutcome);
};

}  // namespace Velmorand
