#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Platform/sim/SimDesktop.hpp"
#include "Velmorand/shell/SimulatedApp.hpp"
#include "Velmorand/views/AgentInstructionsPresenter.hpp"
#include "Velmorand/views/qt/DeveloperTools.hpp"
#include "Velmorand/views/qt/ForgetPhoneRow.hpp"
#include "Velmorand/views/qt/NeedsYouSection.hpp"
#include "Velmorand/views/qt/SoFarSection.hpp"
#include "Velmorand/views/qt/UpdatesSection.hpp"
#include "Velmorand/views/qt/ViewText.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/AppWorld.hpp"
#include "desktop/Screenshot.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::Seconds;

// The button of a widget tree whose title reads `text`.
template <class Button = QAbstractButton>
Button* buttonTitled(const QWidget& root, const QString& text) {
    for (auto* button : root.findChildren<Button*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

bool showsLabel(const QWidget& root, const QString& text) {
    for (const auto* label : root.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&root)) return true;
    }
    return false;
}

// The app on the simulated computer; its demo phone connects within seconds, walks away at
// 30 s and is locked away from well before 90 s.
class SettingsSectionTest : public ::testing::Test {
protected:
    void launch(SimulatedLaunch options = {}) {
        sim = std::make_unique<SimulatedApp>(std::move(options));
        sim->world().runDue();
    }
    // Moves the world on, then lets the views redraw.
    void runFor(Seconds span) {
        sim->runFor(span);
        sim->world().runDue();
    }
    void settle() { sim->world().runDue(); }
    AppModel& app() { return sim->app(); }
    MainLoop& loop() { return sim->world().loop(); }

    std::unique_ptr<SimulatedApp> sim;
};

TEST_F(SettingsSectionTest, AdvancedOpensOntoItsToolsAndCopiesTheInstructions) {
    launch();
    SimClipboard clipboard(sim->world());
    int testCards = 0;
    DeveloperTools tools(app(), {loop(), clipboard},
                         {.showTestCard = [&] { ++testCards; },
                          .signalSection = [](QWidget* parent) { return new QLabel("signal section", parent); }},
                         nullptr);
    auto* row = tools.advancedRow();
    ASSERT_TRUE(row);
    auto* copy = buttonTitled<QPushButton>(tools, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isVisibleTo(&tools));
    EXPECT_EQ(row->accessibleDescription(), "Collapsed");
    row->click();
    EXPECT_TRUE(copy->isVisibleTo(&tools));
    EXPECT_TRUE(showsLabel(tools, "signal section"));
    EXPECT_EQ(row->accessibleDescription(), "Expanded");
    ASSERT_TRUE(runQtUntil([&] { return !row->isMoving(); }));

    auto* testLock = buttonTitled(tools, "Send a test lock notification to iPhone");
    ASSERT_TRUE(testLock);
    EXPECT_FALSE(testLock->isEnabled()) << "the phone is not connected yet";
    buttonTitled(tools, "Send a test notification to this computer")->click();
    EXPECT_EQ(testCards, 1);

    auto* allow = tools.findChild<QCheckBox*>();
    allow->click();
    EXPECT_TRUE(app().preferences().allowExternalPause().value());

    copy->click();
    const QByteArray copied = QByteArray::fromStdString(clipboard.text());
    EXPECT_EQ(copied.size(), 472);
    EXPECT_EQ(QCryptographicHash::hash(copied, QCryptographicHash::Sha256).toHex(),
              "f2de5f18fea77263a83bab101805bc1b583c8eaa584c9cb336e2c1aa0663f2ae");
    settle();
    EXPECT_EQ(copy->text(), "Copied");
    runFor(Seconds(1));
    copy->click();
    runFor(Seconds(0.99));
    EXPECT_EQ(copy->text(), "Copied");
    runFor(Seconds(0.01));
    EXPECT_EQ(copy->text(), "Copy");

    // Connected, and the demo's lock has left its outcome.
    runFor(Seconds(70));
    EXPECT_TRUE(testLock->isEnabled());
    const auto outcome = app().lock().lastOutcome().value();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(showsLabel(tools, QString::fromStdString(*outcome)));
    EXPECT_FALSE(oneColour(screenshot(tools, "settings-advanced")));

    // The block breaks its lines at spaces only, even where a command is wider than the window,
    // and what is selected in it copies as written.
    auto* block = tools.findChild<QTextEdit*>();
    ASSERT_TRUE(block);
    const QString command = QStringLiteral("xdg-open \"velmorand://pause?minutes=60&from=Claude\"");
    const int url = block->fontMetrics().horizontalAdvance(command.mid(9));
    const int text = block->viewport()->width() - 2 * int(block->document()->documentMargin());
    ASSERT_GT(block->fontMetrics().horizontalAdvance(command), url + 10);
    tools.setFixedWidth(tools.width() - text + url + 10);  // the URL fits on a line, the command not
    QApplication::processEvents();
    const QString written = qtText(AgentInstructionsPresenter::texts().block);
    int wrapped = 0;
    for (QTextBlock line = block->document()->begin(); line.isValid(); line = line.next()) {
        for (int i = 1; i < line.layout()->lineCount(); ++i, ++wrapped) {
            const int start = line.layout()->lineAt(i).textStart();
            EXPECT_TRUE(line.text()[start - 1].isSpace()) << line.text().left(start).toStdString();
        }
    }
    EXPECT_GT(wrapped, 0);
    block->selectAll();
    block->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), written);
}

// The spring settles where it started for: a slight overshoot of about half a percent, at the
// peak of its first swing a little before 0.2 s.
TEST(Spring, OvershootsSlightlyAndSettles) {
    const QEasingCurve spring = Spring::curve();
    EXPECT_EQ(spring.valueForProgress(0), 0);
    EXPECT_EQ(spring.valueForProgress(1), 1);
    qreal peak = 0;
    int peakAt = 0;
    for (int ms = 0; ms <= Spring::milliseconds; ++ms) {
        const qreal value = spring.valueForProgress(qreal(ms) / Spring::milliseconds);
        if (value > peak) std::tie(peak, peakAt) = std::pair(value, ms);
    }
    EXPECT_GT(peak, 1.004);
    EXPECT_LT(peak, 1.008);
    EXPECT_GT(peakAt, 170);
    EXPECT_LT(peakAt, 210);
}

// Opening Advanced turns its chevron and unfolds its tools on the spring, and closing folds them
// away again; with the desktop's reduced motion both happen at once.
TEST(DisclosureRow, AdvancedOpensOnTheSpringUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        AppWorld sim(true);
        sim.reduceMotion = reduced;
        DeveloperTools tools(*sim.app, {sim.world.loop(), sim.clipboard}, {}, nullptr);
        tools.show();
        auto* row = tools.advancedRow();
        ASSERT_TRUE(row);
        auto* copy = buttonTitled<QPushButton>(tools, "Copy");
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->isVisibleTo(&tools));

        row->click();
        EXPECT_TRUE(row->isOpen());
        EXPECT_EQ(row->isMoving(), !reduced);
        EXPECT_TRUE(copy->isVisibleTo(&tools));
        ASSERT_TRUE(runQtUntil([&] { return !row->isMoving(); }));
        EXPECT_TRUE(copy->isVisibleTo(&tools));

        row->click();
        EXPECT_FALSE(row->isOpen());
        EXPECT_EQ(row->isMoving(), !reduced);
        EXPECT_EQ(copy->isVisibleTo(&tools), !reduced) << "visible while it folds away";
        ASSERT_TRUE(runQtUntil([&] { return !row->isMoving(); }));
        EXPECT_FALSE(copy->isVisibleTo(&tools));
    }
}

TEST_F(SettingsSectionTest, ForgetRowNamesThePhoneAndForgetsOnlyOnConfirmation) {
    launch({.phoneName = "Work iPhone"});
    runFor(Seconds(5));
    ForgetPhoneRow row(app(), loop(), nullptr);
    auto* forget = buttonTitled(row, "Forget Work iPhone");
    ASSERT_TRUE(forget);
    EXPECT_FALSE(oneColour(screenshot(row, "settings-forget-phone")));

    forget->click();
    ASSERT_TRUE(row.confirmation());
    EXPECT_EQ(row.confirmation()->text(), "Forget Work iPhone?");
    buttonTitled(*row.confirmation(), "Cancel")->click();
    EXPECT_TRUE(app().scanner().isPaired().value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(row.confirmation());

    forget->click();
    ASSERT_TRUE(row.confirmation());
    buttonTitled(*row.confirmation(), "Forget iPhone")->click();
    EXPECT_FALSE(app().scanner().isPaired().value());
}

TEST_F(SettingsSectionTest, ForgetRowShowsAMarkedUpNameAsItStands) {
    launch({.phoneName = "<b>A&B</b>"});
    runFor(Seconds(5));
    ForgetPhoneRow row(app(), loop(), nullptr);
    ASSERT_TRUE(buttonTitled(row, "Forget <b>A&&B</b>"));
    buttonTitled(row, "Forget <b>A&&B</b>")->click();
    ASSERT_TRUE(row.confirmation());
    EXPECT_EQ(row.confirmation()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.confirmation()->text(), "Forget <b>A&B</b>?");
    EXPECT_TRUE(buttonTitled(*row.confirmation(), "Forget iPhone"));
    row.confirmation()->reject();
}

// Two locks so far are too few to show; the demo's lock makes three.
TEST_F(SettingsSectionTest, StatsAppearOnceThereIsEnoughToShow) {
    launch({.beforeLaunch = [](SimWorld& world) {
        const VelmorandCore::Calendar utc("UTC");
        VelmorandCore::UsageStats stats;
        const auto day = SimWorld::standardWallStart - Seconds(86400);
        stats.recordWatched(Seconds(11 * 3600), day, utc);
        stats.recordAutoLock(day, utc);
        stats.recordAutoLock(day, utc);
        world.files().replace(UsageTracker::fileName, *VelmorandCore::encodeJson(stats));
    }});
    SoFarSection stats(app(), loop(), nullptr);
    EXPECT_TRUE(stats.isHidden());
    runFor(Seconds(70));
    EXPECT_FALSE(stats.isHidden());
    EXPECT_TRUE(showsLabel(stats, "Locks when you walked away"));
    EXPECT_TRUE(showsLabel(stats, "3"));
    EXPECT_TRUE(showsLabel(stats, "11 hours"));
    EXPECT_TRUE(showsLabel(stats, "Counted on this computer only. It isn’t sent anywhere."));
    EXPECT_FALSE(oneColour(screenshot(stats, "settings-stats")));
}

// An updater the test answers by hand.
class ScriptedUpdater final : public Updater {
public:
    void setEvents(Events events) override { events_ = std::move(events); }
    bool busy() const override { return false; }
    void check(CheckKind) override { ++checks; }
    void fail(const std::string& why) { events_.cycleFinished(CheckKind::informationOnly, Error{"network", 7, why}); }
    int checks = 0;

private:
    Events events_;
};

TEST_F(SettingsSectionTest, AboutFollowsTheUpdateChecksAndOpensTheLicences) {
    ScriptedUpdater updater;
    launch({.updater = &updater});
    SimUrlOpener urls(sim->world());
    const auto licences = std::filesystem::path(::testing::TempDir()) / "THIRD-PARTY-LICENSES.txt";
    std::ofstream(licences) << "Qt\n";
    UpdatesSection about(app(), {loop(), urls},
                         {.version = "0.1.0",
                          .build = "214",
                          .downloadPage = "https://velmorand.app/download",
                          .licensesFile = licences.string(),
                          .timeOfDay = shortTimeFormatter("en_GB", "UTC")},
                         nullptr);
    EXPECT_TRUE(showsLabel(about, "0.1.0 (214)"));
    auto* check = buttonTitled(about, "Check for updates…");
    ASSERT_TRUE(check);
    check->click();
    settle();
    EXPECT_EQ(updater.checks, 1);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(showsLabel(about, "Checking…"));

    updater.fail("The network connection was lost.");
    settle();
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(showsLabel(about, "Couldn’t check"));
    EXPECT_TRUE(showsLabel(about,
                           "The network connection was lost. Try again in a minute, or download the latest from "
                           "velmorand.app/download."));

    auto* automatic = buttonTitled(about, "Check for updates automatically");
    ASSERT_TRUE(automatic);
    automatic->click();
    EXPECT_TRUE(app().updates().automaticChecks().value());

    buttonTitled(about, "Third-party licenses")->click();
    ASSERT_EQ(urls.opened().size(), 1u);
    EXPECT_TRUE(urls.opened()[0].ends_with("/THIRD-PARTY-LICENSES.txt"));
    EXPECT_FALSE(oneColour(screenshot(about, "settings-about")));
    std::filesystem::remove(licences);
}

// The default build has no update feed: nothing to check, so nothing offers to.
TEST_F(SettingsSectionTest, AboutWithoutAnUpdaterShowsTheVersionAndTheLicencesOnly) {
    launch();
    SimUrlOpener urls(sim->world());
    UpdatesSection about(app(), {loop(), urls},
                         {.version = "0.1.0", .build = "", .downloadPage = "https://velmorand.app/download"}, nullptr);
    EXPECT_TRUE(showsLabel(about, "Version"));
    EXPECT_TRUE(showsLabel(about, "0.1.0"));
    for (const char* hidden : {"Check for updates…", "Check for updates automatically", "Open download page"}) {
        auto* button = buttonTitled(about, hidden);
        EXPECT_TRUE(!button || !button->isVisibleTo(&about)) << hidden;
    }
    auto* licences = buttonTitled(about, "Third-party licenses");
    ASSERT_TRUE(licences);
    EXPECT_TRUE(licences->isVisibleTo(&about));
    EXPECT_FALSE(oneColour(screenshot(about, "settings-about-no-updater")));
}

class FakeDesktopSettings final : public DesktopSettings {
public:
    bool canOpen(DesktopPanel) override { return true; }
    bool open(DesktopPanel panel) override {
        opened.push_back(panel);
        return true;
    }
    std::vector<DesktopPanel> opened;
};

TEST_F(SettingsSectionTest, NeedsYouShowsEachProblemWithItsFix) {
    launch();
    sim->session().setSessionLockFailure(SystemError{.code = 1, .text = "Operation not permitted"});
    FakeDesktopSettings desktop;
    NeedsYouSection elsewhere(app(), {loop(), desktop}, {}, nullptr);
    NeedsYouSection needs(app(), {loop(), desktop}, {.gnome = true}, nullptr);
    EXPECT_TRUE(elsewhere.isHidden());
    EXPECT_TRUE(needs.isHidden());

    runFor(Seconds(70));  // the demo's lock fails
    ASSERT_TRUE(app().lock().lastLockFailed().value());
    EXPECT_FALSE(elsewhere.isHidden());
    EXPECT_TRUE(showsLabel(needs,
                           "The last lock didn’t work. Turn on “Automatic Screen Lock” and set “Automatic Screen "
                           "Lock Delay” to “Screen Turns Off”."));
    buttonTitled(needs, "Open Lock Screen settings")->click();
    EXPECT_EQ(desktop.opened, std::vector<DesktopPanel>{DesktopPanel::screenLock});
    EXPECT_FALSE(oneColour(screenshot(needs, "settings-needs-you")));
}

}  // namespace

}  // namespace Velmorand::test
