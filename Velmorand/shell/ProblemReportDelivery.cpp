#include "Velmorand/shell/ProblemReportDelivery.hpp"

#include "Velmorand/shell/MailtoLink.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;

std::string problemMailBody(const FiledReport& report) {
    return std::string(localized("What happened, and roughly when?")) + "\n\n\n\n" + report.versions + "\n";
}

std::string problemMailLinkBody(const FiledReport& report) {
    return problemMailBody(report) + std::string(localized("Paste the report below (Ctrl+V).")) + "\n\n";
}

void ProblemReportDelivery::deliver(const FiledReport& report) {
    auto& mail = ports_.mail;
    if (mail.defaultMailApp() && mail.canAttach()) {
        mail.compose({.address = supportMailbox_,
                      .subject = report.subject,
                      .body = problemMailBody(report),
                      .attachment = report.path});
        return;
    }
    if (mail.defaultMailApp()) {
        ports_.clipboard.setText(report.text);
        ports_.diagnostics.log("problem report: opened the mail link with the report on the clipboard");
        // Checked before the link opens: the mail app then takes the focus.
        const bool active = ports_.appIsActive();
        if (ports_.urls.open(mailtoLink(supportMailbox_, report.subject, problemMailLinkBody(report)))) {
            // Without the focus the clipboard may have stayed empty; the file is the way left.
            if (!active) ports_.files.reveal(report.path);
            return;
        }
    }
    ports_.files.reveal(report.path);
}

}  // namespace Velmorand
