#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/CrashPrompt.hpp"
#include "Velmorand/shell/CrashReporter.hpp"
#include "Velmorand/shell/MailtoLink.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

constexpr std::string_view mailbox = "support@velmorand.example";

std::string fixture() {
    std::ifstream in(VELMORAND_FIXTURES "/crash/Velmorand-2024-05-01-101010.ips", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string otherAppsReport() {
    std::string text = fixture();
    text.replace(text.find("com.velmorand.mac"), 17, "com.example.other");
    return text;
}

class CrashReporterTest : public ::testing::Test {
protected:
    SimWorld world;
    InMemoryKeyValueStore defaults;
    SimMailComposer mail{world};
    SimUrlOpener urls{world};
    SimFileRevealer revealer{world};
    std::shared_ptr<SimCrashReportFolder> folder = std::make_shared<SimCrashReportFolder>();
    std::unique_ptr<CrashReporter> reporter;

    Date now() { return world.clock().wall(); }
    void launch(std::shared_ptr<const CrashReportFolder> in) {
        reporter = std::make_unique<CrashReporter>(
            CrashReporter::Ports{world.loop(), world.clock(), defaults, mail, urls, revealer}, std::move(in),
            std::string(mailbox));
    }
    void launch() { launch(folder); }
    // The file on offer after a check, by name.
    std::optional<std::string> offered() {
        bool done = false;
        reporter->check([&] { done = true; });
        world.runDue();
        EXPECT_TRUE(done);
        const auto& pending = reporter->pending().value();
        if (!pending) return std::nullopt;
        return pending->file.substr(SimCrashReportFolder::folder.size() + 1);
    }
    // "Velmorand-a.ips", on offer.
    void offerOneReport() {
        seenUntil(now() - Seconds(3600));
        folder->put("Velmorand-a.ips", now() - Seconds(60), fixture());
        launch();
        ASSERT_EQ(offered(), "Velmorand-a.ips");
    }
    void seenUntil(Date date) {
        defaults.setData(CrashReporter::seenUntilKey, json::dump(json::date(date, DateForm::secondsSince2001)).value());
    }
};

}  // namespace

TEST_F(CrashReporterTest, AFirstLaunchOffersNoReportFromBeforeIt) {
    folder->put("Velmorand-old.ips", now() - Seconds(60), fixture());
    launch();
    EXPECT_EQ(offered(), std::nullopt);
    folder->put("Velmorand-new.ips", now() + Seconds(1), fixture());
    EXPECT_EQ(offered(), "Velmorand-new.ips");
}

TEST_F(CrashReporterTest, OffersAReportOnlyAfterTheSeenDateAndOnceMarkedNeverAgain) {
    const Date seen = now() - Seconds(3600.123456789);
    seenUntil(seen);
    folder->put("Velmorand-a.ips", seen, fixture());
    launch();
    EXPECT_EQ(offered(), std::nullopt);

    folder->put("Velmorand-b.ips", seen + Seconds(1), fixture());
    folder->put("Velmorand-c.ips", seen + Seconds(2), fixture());
    EXPECT_EQ(offered(), "Velmorand-c.ips");
    reporter->markSeen();
    EXPECT_EQ(offered(), std::nullopt);
}

TEST_F(CrashReporterTest, SkipsTheNewestReportWhenItCannotBeUsed) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"unreadable", std::nullopt},
        {"not UTF-8", fixture() + "\xff"},
        {"another app's", otherAppsReport()},
        {"not a report", "hello"},
        {"over 4 MB", fixture() + std::string(CrashReportFolder::mostBytes, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder = std::make_shared<SimCrashReportFolder>();
        seenUntil(now() - Seconds(3600));
        folder->put("Velmorand-older.ips", now() - Seconds(60), fixture());
        folder->put("Velmorand-newer.ips", now() - Seconds(30), c.bytes);
        launch();
        EXPECT_EQ(offered(), "Velmorand-older.ips");
    }
}

TEST_F(CrashReporterTest, NeverOffersAReportOlderThanTwoWeeks) {
    seenUntil(now() - Seconds(30 * 86400));
    folder->put("Velmorand-stale.ips", now() - Seconds(15 * 86400), fixture());
    launch();
    EXPECT_EQ(offered(), std::nullopt);
}

TEST_F(CrashReporterTest, ACheckThatFindsNothingClearsTheOffer) {
    seenUntil(now() - Seconds(3600));
    folder->put("Velmorand-a.ips", now() - Seconds(60), fixture());
    launch();
    ASSERT_EQ(offered(), "Velmorand-a.ips");
    reporter->markSeen();
    EXPECT_EQ(offered(), std::nullopt);
}

TEST_F(CrashReporterTest, WithoutAFolderNothingIsChecked) {
    launch(nullptr);
    EXPECT_EQ(offered(), std::nullopt);
    reporter->emailReport();
    reporter->revealReport();
    EXPECT_TRUE(world.transcript().empty());
}

TEST_F(CrashReporterTest, MailsTheReportAttachedWhenTheMailAppTakesFiles) {
    offerOneReport();
    mail.setDefaultMailApp("org.mozilla.Thunderbird.desktop", true);
    reporter->emailReport();

    ASSERT_EQ(mail.drafts().size(), 1u);
    const MailDraft& draft = mail.drafts().front();
    EXPECT_EQ(draft.address, mailbox);
    EXPECT_EQ(draft.subject, "Velmorand crash report (2.1, build 214)");
    EXPECT_TRUE(
        draft.body.starts_with("Velmorand quit unexpectedly. The crash report is attached.\n\nVelmorand 2.1 (214)"));
    EXPECT_TRUE(draft.body.ends_with(
        "\n  Velmorand: LockCoordinator::startLockTask()\n  libsystem_kernel.dylib: ?\n\nWhat I was doing: "));
    EXPECT_EQ(draft.attachment, "/sim/crashes/Velmorand-a.ips");
    EXPECT_TRUE(urls.opened().empty());
    EXPECT_TRUE(revealer.revealed().empty());
}

TEST_F(CrashReporterTest, OtherwiseOpensAMailtoLinkAndShowsTheFile) {
    offerOneReport();
    mail.setDefaultMailApp("org.gnome.Geary.desktop", false);
    reporter->emailReport();

    EXPECT_TRUE(mail.drafts().empty());
    const auto& summary = reporter->pending().value()->summary;
    ASSERT_EQ(urls.opened().size(), 1u);
    EXPECT_EQ(urls.opened().front(), mailtoLink(mailbox, crashMailSubject(summary), crashMailBody(summary)));
    EXPECT_TRUE(urls.opened().front().starts_with(
        "mailto:support@velmorand.example?subject=Velmorand%20crash%20report%20%282.1%2C%20build%20214%29&body="));
    EXPECT_EQ(revealer.revealed(), std::vector<std::string>{"/sim/crashes/Velmorand-a.ips"});
}

TEST_F(CrashReporterTest, NothingPendingMeansNothingToMarkMailOrShow) {
    const auto stored = [&] { return defaults.data(CrashReporter::seenUntilKey); };
    launch();
    const auto before = stored();
    reporter->markSeen();
    reporter->emailReport();
    reporter->revealReport();
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(world.transcript().empty());
}

TEST(MailtoLink, PercentEncodesAllButUnreservedCharacters) {
    struct Case {
        std::string_view text;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b=c#d", "a%26b%3Dc%23d"},
        {"line\nnext", "line%0Anext"},
        {"1 + 1?/", "1%20%2B%201%3F%2F"},
        {"é", "%C3%A9"},
        {"100%", "100%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncoded(c.text), c.encoded) << c.text;
    EXPECT_EQ(mailtoLink("a+b@example.org", "S&T", "x#y"), "mailto:a%2Bb@example.org?subject=S%26T&body=x%23y");
}

TEST_F(CrashReporterTest, ThePromptClosesAfterMailingOrNotNowAndStaysWhileShowing) {
    offerOneReport();
    int closes = 0;
    CrashPrompt prompt(*reporter, [&] { ++closes; });
    prompt.showReport();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(revealer.revealed().size(), 1u);
    prompt.emailReport();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(urls.opened().size(), 1u);
    prompt.notNow();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(urls.opened().size(), 1u);
    EXPECT_EQ(CrashPrompt::texts().email, "Email report…");
}
