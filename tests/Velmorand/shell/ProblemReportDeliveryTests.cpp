/*
 * Delivers a filed problem report through a simulated desktop and checks the route chosen from
 * what the default mail app offers. A mail app that takes attachments gets a draft with the file
 * attached. Any other mail app gets the report on the clipboard and a mailto link asking for a
 * paste. The file is revealed when there is no mail app, or on the link route when the activity
 * check returns false. Desktop wires the simulated services, diagnostics and that check into
 * ProblemReportDelivery and reduces the world's transcript to its effects in order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "Velmorand/shell/MailtoLink.hpp"
#include "Velmorand/shell/ProblemReportDelivery.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

constexpr std::string_view mailbox = "support@velmorand.example";
// Logged once whenever the link route is taken, even when the link is refused.
constexpr std::string_view linkLine = "problem report: opened the mail link with the report on the clipboard";

const FiledReport report{
    .path = "/home/ada/.local/state/Velmorand/reports/velmorand-report-2026-03-01-0815.txt",
    .text = "Velmorand problem report\n\nDevice\n  App build: 214\n",
    .subject = "Velmorand problem report (Mac 214, iPhone 97)",
    .versions = "Mac 2.1 (214), iPhone 2.1 (97)",
};

struct Desktop {
    SimWorld world;
    SimMailComposer mail{world};
    SimClipboard clipboard{world};
    SimUrlOpener urls{world};
    SimFileRevealer files{world};
    RecordingDiagnostics diagnostics;
    // Read through the lambda handed to delivery, so a case can set it after construction.
    bool active = true;
    ProblemReportDelivery delivery{{mail, clipboard, urls, files, diagnostics, [this] { return active; }},
                                   std::string(mailbox)};

    // The transcript without its times, a mailto link shortened to "open link".
    std::vector<std::string> effects() const {
        std::vector<std::string> lines;
        for (const auto& line : world.transcript()) {
            // Drops everything through the first ") ", which is the time prefix of each transcript
            // line.
            std::string effect = line.substr(line.find(") ") + 2);
            if (effect.starts_with("open url mailto:"))
                effect = "open link" + std::string(effect.ends_with(" refused") ? " refused" : "");
            lines.push_back(effect);
        }
        return lines;
    }
};

}  // namespace

TEST(ProblemReportDelivery, TakesTheBestRouteTheDesktopOffers) {
    // The clipboard effect is reported as a byte count, not the text.
    const std::string clipboard = "clipboard " + std::to_string(report.text.size()) + " bytes";
    const std::string reveal = "reveal " + report.path;
    struct Case {
        const char* name;
        std::optional<std::string> mailApp;
        bool attaches = false;
        bool linkTaken = true;
        bool active = true;
        std::vector<std::string> effects;
    };
    // The attaching case has the activity check returning false and still gets no reveal, so only
    // the link route and the no-app route reveal the file.
    const Case cases[] = {
        {.name = "a mail app that takes files",
         .mailApp = "org.mozilla.Thunderbird.desktop",
         .attaches = true,
         .active = false,
         .effects = {"mail to " + std::string(mailbox) + " subject " + report.subject + " attached " + report.path}},
        {.name = "another mail app", .mailApp = "org.gnome.Geary.desktop", .effects = {clipboard, "open link"}},
        {.name = "another mail app, no window of the app active",
         .mailApp = "org.gnome.Geary.desktop",
         .active = false,
         .effects = {clipboard, "open link", reveal}},
        {.name = "the link refused",
         .mailApp = "org.gnome.Geary.desktop",
         .linkTaken = false,
         .active = false,
         .effects = {clipboard, "open link refused", reveal}},
        {.name = "no mail app", .effects = {reveal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop;
        desktop.mail.setDefaultMailApp(c.mailApp, c.attaches);
        desktop.urls.setTakesUrls(c.linkTaken);
        desktop.active = c.active;
        desktop.delivery.deliver(report);
        EXPECT_EQ(desktop.effects(), c.effects);
        // The link route is taken exactly when a mail app exists but cannot attach files.
        const bool linkRoute = c.mailApp && !c.attaches;
        EXPECT_EQ(desktop.clipboard.text(), linkRoute ? report.text : "");
        EXPECT_EQ(desktop.diagnostics.withEvent(linkLine).size(), linkRoute ? 1U : 0U);
    }
}

TEST(ProblemReportDelivery, TheDraftCarriesTheFileAndTheLinkAsksForThePaste) {
    // A prompt, blank lines to write in, then the versions line.
    const std::string body = "What happened, and roughly when?\n\n\n\nMac 2.1 (214), iPhone 2.1 (97)\n";

    Desktop attaching;
    attaching.mail.setDefaultMailApp("org.mozilla.Thunderbird.desktop", true);
    attaching.delivery.deliver(report);
    EXPECT_EQ(
        attaching.mail.drafts(),
        (std::vector<MailDraft>{
            {.address = std::string(mailbox), .subject = report.subject, .body = body, .attachment = report.path}}));

    Desktop linking;
    linking.mail.setDefaultMailApp("org.gnome.Geary.desktop", false);
    linking.delivery.deliver(report);
    // The link cannot carry the file, so its body adds a paste instruction; the expected URL is
    // built with the same mailtoLink helper.
    const std::string pasteBody = body + "Paste the report below (Ctrl+V).\n\n";
    EXPECT_EQ(linking.urls.opened(), std::vector<std::string>{mailtoLink(mailbox, report.subject, pasteBody)});
}
