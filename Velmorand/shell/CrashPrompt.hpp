#pragma once

#include <functional>
#include <string>

#include "Velmorand/shell/CrashReporter.hpp"

namespace Velmorand {

// What the crash window shows and does. It names nothing of the report itself: the report was
// marked seen before the window opened, so however the window closes it does not come back.
class CrashPrompt {
public:
    struct Texts {
        std::string headline;
        std::string explanation;
        std::string email;  // the default button
        std::string show;
        std::string notNow;
    };

    CrashPrompt(CrashReporter& reporter, std::function<void()> close) : reporter_(reporter), close_(std::move(close)) {}

    static Texts texts();

    // Mails the report, then closes the window.
    void emailReport();
    // Shows the file; the window stays, so the user can still mail it.
    void showReport() { reporter_.revealReport(); }
    void notNow() { close_(); }

private:
    CrashReporter& reporter_;
    std::function<void()> close_;
};

}  // namespace Velmorand
