#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Velmorand {

// The last row of "General": a destructive button that unpairs the phone once the user
// confirms it in a dialog. The phone's name is outside text.
struct ForgetPhoneRowPresenter {
    struct Texts {
        std::string button;        // "Forget Work iPhone"
        std::string dialogTitle;   // "Forget Work iPhone?"
        std::string_view message;  // what forgetting costs
        std::string_view confirm;  // "Forget iPhone", whatever the phone's name
        std::string_view cancel;

        bool operator==(const Texts&) const = default;
    };
    static Texts texts(const std::optional<std::string>& phoneName);
};

}  // namespace Velmorand
