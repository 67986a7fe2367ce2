/*
 * Exercises the prompt views in a simulated world: the crash report view over a CrashReporter
 * holding one recent report, the update-ready view's buttons and keys, and the problem-report
 * row's switch to a gathering line. Simulated mail, URL and file ports record what the views ask
 * for, and runDue or runFor moves the world on so that deferred work finishes before each check.
 * Each screenshot is saved for a person to look at and checked not to be a single colour.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/ReportComputer.hpp"
#include "Velmorand/views/qt/CrashReportView.hpp"
#include "Velmorand/views/qt/ProblemReportRowView.hpp"
#include "Velmorand/views/qt/UpdateReadyView.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "desktop/Screenshot.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::Seconds;

std::string crashFixture() {
    std::ifstream in(VELMORAND_FIXTURES "/crash/Velmorand-2024-05-01-101010.ips", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A crash report from a minute ago on offer.
class CrashReportViewTest : public ::testing::Test {
protected:
    SimWorld world;
    VelmorandCore::InMemoryKeyValueStore defaults;
    SimMailComposer mail{world};
    SimUrlOpener urls{world};
    SimFileRevealer revealer{world};
    std::shared_ptr<SimCrashReportFolder> folder = std::make_shared<SimCrashReportFolder>();
    std::unique_ptr<CrashReporter> reporter;
    int closes = 0;

    void SetUp() override {
        // Places one report whose time is a minute before the simulated wall clock.
        folder->put("Velmorand-a.ips", world.clock().wall() - Seconds(60), crashFixture());
        // Seen until an hour ago, so the report counts as new.
        using namespace VelmorandCore;
        // The seen-until mark is an hour back, stored in seconds-since-2001 form. value() unwraps
        // the result of dump.
        defaults.setData(
            CrashReporter::seenUntilKey,
            json::dump(json::date(world.clock().wall() - Seconds(3600), DateForm::secondsSince2001)).value());
        reporter = std::make_unique<CrashReporter>(
            CrashReporter::Ports{world.loop(), world.clock(), defaults, mail, urls, revealer}, folder,
            "support@velmorand.example");
        // runDue lets the check's scheduled work finish before pending is asserted.
        reporter->check([] {});
        world.runDue();
        ASSERT_TRUE(reporter->pending().value());
    }
};

TEST_F(CrashReportViewTest, ReturnMailsTheReportAndClosesShowReportKeepsItOpen) {
    CrashReportView view(*reporter, [this] { ++closes; });
    // "Show report" reveals the file and does not close the view.
    view.showButton().click();
    EXPECT_EQ(revealer.revealed().size(), 1u);
    EXPECT_EQ(closes, 0);

    // Return goes to the default button, which mails the report and closes.
    QTest::keyClick(&view, Qt::Key_Return);
    // No mail app takes files here: the mailto link opens and the file is shown beside it.
    EXPECT_NE(world.transcriptText().find("mailto:support@velmorand.example"), std::string::npos)
        << world.transcriptText();
    EXPECT_EQ(closes, 1);

    // "Not now" closes as well, making the count 2.
    view.notNowButton().click();
    EXPECT_EQ(closes, 2);
}

TEST_F(CrashReportViewTest, Screenshot) {
    CrashReportView view(*reporter, [] {});
    const QImage image = naturalScreenshot(view, "crash-report-view");
    EXPECT_EQ(view.width(), 440);
    EXPECT_FALSE(oneColour(image));
}

TEST(UpdateReadyView, ButtonsAndReturnReachTheirActionsAndTheVersionIsPlainText) {
    int opened = 0, later = 0;
    // The version carries markup so the test can show it is displayed literally.
    UpdateReadyView view("<b>2.1</b> (215)", {.openDownloadPage = [&] { ++opened; }, .later = [&] { ++later; }});
    EXPECT_EQ(view.openButton().text(), QStringLiteral("Open download page"));
    view.laterButton().click();
    EXPECT_EQ(later, 1);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    // Focus on "Later": Return is still the default button's, Space the focused one's.
    view.laterButton().setFocus();
    // Return pressed on the focused Later button still reaches the default action, not Later.
    QTest::keyClick(&view.laterButton(), Qt::Key_Return);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(later, 1);

    // Built with no actions; it is only laid out and captured, never clicked.
    UpdateReadyView shown("2.1 (215)", {});
    const QImage image = naturalScreenshot(shown, "update-ready-view");
    EXPECT_EQ(shown.width(), 400);
    EXPECT_FALSE(oneColour(image));
    // Labels are searched in the first view, the one given the marked-up version.
    const auto labels = view.findChildren<QLabel*>();
    const auto headline = std::find_if(labels.begin(), labels.end(),
                                       [](QLabel* label) { return label->text().contains(QStringLiteral("2.1")); });
    ASSERT_NE(headline, labels.end());
    EXPECT_EQ((*headline)->text(), QStringLiteral("Velmorand <b>2.1</b> (215) is available"));
    EXPECT_EQ((*headline)->textFormat(), Qt::PlainText);
}

TEST(ProblemReportRowView, SwitchesToTheBusyLineWhileGatheringAndBack) {
    ReportComputer computer;
    ProblemReportRowView row(computer.world.loop(), *computer.mail, "support@velmorand.app");
    row.setFixedWidth(420);
    EXPECT_FALSE(row.showsGathering());
    EXPECT_FALSE(oneColour(naturalScreenshot(row, "problem-report-row")));

    row.emailButton().click();
    // One simulated second lets the mail port start gathering.
    computer.world.runFor(Seconds(1));
    ASSERT_TRUE(computer.mail->isGathering().value());
    EXPECT_TRUE(row.showsGathering());
    EXPECT_FALSE(oneColour(naturalScreenshot(row, "problem-report-row-gathering")));

    row.cancelButton().click();
    // runDue lets the cancel settle before the row is checked.
    computer.world.runDue();
    EXPECT_FALSE(row.showsGathering());
}

}  // namespace

}  // namespace Velmorand::test
