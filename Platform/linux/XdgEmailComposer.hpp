#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MailComposer.hpp"

namespace Velmorand {

// The default mail app through xdg-email, which hands a file only to Thunderbird (its
// "-compose" takes attachments; other apps get a mailto link, which carries none).
class XdgEmailComposer final : public MailComposer {
public:
    // Starts a program with its arguments, without a shell, and never waits for it: with the
    // mail app not yet running, xdg-email returns only when the app quits.
    using Launcher = std::function<void(const std::string& program, const std::vector<std::string>& arguments)>;

    XdgEmailComposer();
    explicit XdgEmailComposer(Launcher launch) : launch_(std::move(launch)) {}

    // From the desktop's x-scheme-handler/mailto default (GIO).
    std::optional<std::string> defaultMailApp() const override;
    bool canAttach() const override;
    void compose(const MailDraft& draft) override;

private:
    Launcher launch_;
};

// Whether xdg-email passes files to the app with this desktop id.
bool mailAppTakesFiles(const std::string& desktopId);

// xdg-email's arguments for the draft.
std::vector<std::string> xdgEmailArguments(const MailDraft& draft);

}  // namespace Velmorand
