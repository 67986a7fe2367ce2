#pragma once

#include <functional>
#include <string>

#include "Platform/Clipboard.hpp"
#include "Platform/FileRevealer.hpp"
#include "Platform/MailComposer.hpp"
#include "Platform/UrlOpener.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/shell/ProblemReportMail.hpp"

namespace Velmorand {

// Takes a filed problem report to the support mailbox by the best way the desktop offers: a
// draft with the file attached where the default mail app takes files; else a mailto link
// with the report on the clipboard to paste; else the file shown in the file manager.
class ProblemReportDelivery {
public:
    struct Ports {
        MailComposer& mail;
        Clipboard& clipboard;
        UrlOpener& urls;
        FileRevealer& files;
        Diagnostics& diagnostics;
        // Whether one of the app's windows is active: Wayland gives the clipboard only to a
        // focused client.
        std::function<bool()> appIsActive;
    };

    ProblemReportDelivery(Ports ports, std::string supportMailbox)
        : ports_(std::move(ports)), supportMailbox_(std::move(supportMailbox)) {}

    void deliver(const FiledReport& report);

private:
    Ports ports_;
    std::string supportMailbox_;
};

// The start of the mail's body, above where the user writes: the greeting, room to answer it,
// and both sides' versions.
std::string problemMailBody(const FiledReport& report);
// The body of the mailto link, which carries no file: the user pastes the report at its end.
std::string problemMailLinkBody(const FiledReport& report);

}  // namespace Velmorand
