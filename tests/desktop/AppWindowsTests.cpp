#include "Velmorand/views/qt/AppWindows.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/sim/SimDesktop.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/views/qt/SettingsPage.hpp"
#include "common/AppWorld.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "desktop/Screenshot.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

struct Counts {
    int quits = 0;
    int activations = 0;
};

SettingsPanel::Actions counting(Counts& counts) {
    return {.quit = [&counts] { ++counts.quits; }, .becameActive = [&counts] { ++counts.activations; }};
}

TEST(SettingsPanel, OnlyExactlyCtrlQQuits) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int quits;
    };
    const Case cases[] = {
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Q", Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"Ctrl+Alt+Q", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 0},
        {"Ctrl+Meta+Q", Qt::Key_Q, Qt::ControlModifier | Qt::MetaModifier, 0},
        {"Q", Qt::Key_Q, Qt::NoModifier, 0},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counts counts;
        auto* field = new QLineEdit;
        SettingsPanel panel(field, counting(counts));
        QTest::keyClick(&panel, c.key, c.modifiers);
        EXPECT_EQ(counts.quits, c.quits);
        // From a text field too: the field leaves the key to its window.
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(counts.quits, 2 * c.quits);
    }
}

TEST(SettingsPanel, IsANormalWindowThatHidesOnCloseAndReportsActivation) {
    Counts counts;
    QPointer<SettingsPanel> panel = new SettingsPanel(new QLabel(QStringLiteral("content")), counting(counts));
    EXPECT_EQ(panel->windowType(), Qt::Window);
    EXPECT_FALSE(panel->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
    panel->show();
    panel->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
    EXPECT_EQ(counts.activations, 1);
    panel->close();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isHidden());
    delete panel.data();
}

class AppWindowsTest : public ::testing::Test {
protected:
    QtMainLoop loop;
    Counts counts;
    int settingsMade = 0;
    int setupMade = 0;
    bool setupFinished = false;
    std::function<void()> setupClose;
    std::vector<std::string> startupIds;
    std::unique_ptr<AppWindows> windows = std::make_unique<AppWindows>(AppWindows::Ports{
        .loop = loop,
        .panel = counting(counts),
        .settingsContent =
            [this] {
                ++settingsMade;
                return new QLabel(QStringLiteral("settings"));
            },
        .setupFinished = [this] { return setupFinished; },
        .setupContent =
            [this](std::function<void()> close) {
                ++setupMade;
                setupClose = std::move(close);
                return new QLabel(QStringLiteral("setup"));
            },
        .startupActivation = [this](QWindow&, std::string_view id) { startupIds.emplace_back(id); },
    });
};

TEST_F(AppWindowsTest, SettingsWindowIsMadeOnceAndShownAgainAfterAClose) {
    windows->showSettingsWindow();
    SettingsPanel* first = windows->settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Velmorand Settings"));
    windows->showSettingsWindow();
    EXPECT_EQ(windows->settingsWindow(), first);
    first->close();
    windows->showSettingsWindow();
    EXPECT_EQ(windows->settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(settingsMade, 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(first));
    EXPECT_TRUE(windows->isActive());
}

// The window as the app opens it, with the whole settings page: the form's size once setup is
// finished, cut to the screen's available height (the test's screen is 480 high), and the gate's
// before.
class SettingsWindowSize : public ::testing::Test {
protected:
    // A paired phone means setup was finished at an earlier launch.
    explicit SettingsWindowSize(bool paired = true) : sim(paired) {}
    QSize formSize() const {
        const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
        return {SettingsView::formWidth, std::min(SettingsView::formHeight, available)};
    }
    SettingsPanel* open() {
        windows.showSettingsWindow();
        SettingsPanel* window = windows.settingsWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    AppWorld sim;
    QtMainLoop loop;
    AppWindows windows{{
        .loop = loop,
        .panel = {},
        .settingsContent = [this] { return makeSettingsPage(*sim.app, sim.world.loop(), [] {}); },
    }};
};

TEST_F(SettingsWindowSize, OpensAtTheFormsSizeAndKeepsTheUsersOwn) {
    ASSERT_TRUE(sim.app->setup().finished().value());
    SettingsPanel* window = open();
    EXPECT_EQ(window->geometry().size(), formSize());
    EXPECT_TRUE(window->grab().save(screenshotFolder() + "/settings-window.png"));

    // Closed and opened again, as the tray or a URL opens it.
    window->close();
    EXPECT_EQ(open()->geometry().size(), formSize());
    window->resize(400, 300);
    window->close();
    EXPECT_EQ(open()->geometry().size(), QSize(400, 300));
}

class SettingsWindowBeforeSetup : public SettingsWindowSize {
protected:
    SettingsWindowBeforeSetup() : SettingsWindowSize(false) {}
};

TEST_F(SettingsWindowBeforeSetup, GrowsFromTheGateToTheFormWhenSetupFinishes) {
    SettingsPanel* window = open();
    EXPECT_LT(window->width(), SettingsView::formWidth);
    EXPECT_LT(window->height(), 300);
    sim.app->setup().finish();
    sim.world.runDue();
    EXPECT_TRUE(runQtUntil([&] { return window->geometry().size() == formSize(); }))
        << window->width() << "x" << window->height();
}

TEST_F(AppWindowsTest, SetupWindowOnlyWhileSetupIsUnfinished) {
    setupFinished = true;
    windows->showSetupWindow();
    EXPECT_EQ(windows->setupWindow(), nullptr);
    EXPECT_EQ(setupMade, 0);

    setupFinished = false;
    windows->showSetupWindow();
    SettingsPanel* setup = windows->setupWindow();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("Set up Velmorand"));
    setupClose();
    EXPECT_TRUE(setup->isHidden());
    windows->showSetupWindow();
    EXPECT_EQ(windows->setupWindow(), setup);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setupMade, 1);
}

TEST_F(AppWindowsTest, TheRequestsActivationIsSpentByTheWindowItShows) {
    qunsetenv("XDG_ACTIVATION_TOKEN");
    windows->setActivation({.activationToken = "token-1", .startupId = "host-1-velmorand_TIME42"});
    windows->showSettingsWindow();
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-1"));
    EXPECT_EQ(startupIds, std::vector<std::string>{"host-1-velmorand_TIME42"});
    // The deferred raise and later windows have no request's token to spend.
    runQtUntil([&] { return windows->isActive(); });
    windows->showSettingsWindow();
    EXPECT_EQ(startupIds.size(), 1u);
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST_F(AppWindowsTest, EachCrashPromptIsANewWindow) {
    SimWorld world;
    VelmorandCore::InMemoryKeyValueStore defaults;
    SimMailComposer mail{world};
    SimUrlOpener urls{world};
    SimFileRevealer revealer{world};
    CrashReporter reporter({world.loop(), world.clock(), defaults, mail, urls, revealer},
                           std::make_shared<SimCrashReportFolder>(), "support@velmorand.example");
    windows->showCrashPrompt(reporter);
    QPointer<SettingsPanel> first = windows->crashWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Velmorand"));
    windows->showCrashPrompt(reporter);
    EXPECT_NE(windows->crashWindow(), first.data());
    EXPECT_TRUE(!first || first->isHidden());
    windows->closeCrashWindow();
    EXPECT_TRUE(windows->crashWindow()->isHidden());
}

TEST_F(AppWindowsTest, UpdateNoticeFollowsTheController) {
    SimWorld world;
    VelmorandCore::InMemoryKeyValueStore defaults;
    UpdateController updates({world.loop(), world.clock(), defaults}, nullptr, "214");
    windows->followUpdateNotices(updates);
    runQtFor(std::chrono::milliseconds(20));
    EXPECT_EQ(windows->noticeWindow(), nullptr);

    updates.showReadyNotice("2.1 (215)");
    ASSERT_TRUE(runQtUntil([&] { return windows->noticeWindow() != nullptr; }));
    QPointer<SettingsPanel> first = windows->noticeWindow();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Software Update"));
    EXPECT_TRUE(first->isVisible());

    // The same version again is a new notice in place of the first.
    updates.showReadyNotice("2.1 (215)");
    ASSERT_TRUE(runQtUntil([&] { return windows->noticeWindow() != first.data(); }));
    EXPECT_TRUE(!first || first->isHidden());

    updates.later();
    EXPECT_TRUE(runQtUntil([&] { return windows->noticeWindow()->isHidden(); }));
}

}  // namespace

}  // namespace Velmorand::test
