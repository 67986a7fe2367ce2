#include "Velmorand/views/qt/SetupView.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <memory>
#include <string>

#include "Platform/sim/SimCentral.hpp"
#include "Platform/sim/SimDesktopSettings.hpp"
#include "Platform/sim/SimSessionLock.hpp"
#include "Velmorand/link/ScannerWorld.hpp"
#include "Velmorand/shell/SimulatedApp.hpp"
#include "Velmorand/views/qt/SetupPageWidget.hpp"
#include "desktop/Screenshot.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::MacSetupStep;
using VelmorandCore::Seconds;
using VelmorandCore::SetupBluetooth;

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Whether every shown label and button lies inside the page and shows all of its text.
void expectNothingClipped(const QWidget& page) {
    for (const auto* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&page)) continue;
        const QRect area(child->mapTo(&page, QPoint(0, 0)), child->size());
        EXPECT_TRUE(page.rect().contains(area)) << child->metaObject()->className();
        // A layout given less height than its contents need squeezes out their spacing.
        if (const auto* layout = child->layout(); layout && layout->hasHeightForWidth()) {
            EXPECT_GE(child->height(), layout->totalHeightForWidth(child->width()));
        }
        if (const auto* label = qobject_cast<const QLabel*>(child); label && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
}

QPushButton* buttonTitled(const QWidget& view, const QString& title) {
    for (auto* button : view.findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisibleTo(&view)) return button;
    }
    return nullptr;
}

void click(const QWidget& view, const QString& title) {
    auto* button = buttonTitled(view, title);
    ASSERT_NE(button, nullptr) << title.toStdString();
    button->click();
}

bool showsLabel(const QWidget& view, const QString& text) {
    for (const auto* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view)) return true;
    }
    return false;
}

}  // namespace

// Each page as a user sees it, saved to look at: the longest texts of every step, hints shown.
TEST(SetupView, EveryPageIsDrawnWithinItsWindow) {
    struct Case {
        const char* name;
        SetupPageFacts facts;
        bool dark = false;
    };
    const Case cases[] = {
        {"allow-bluetooth", {.step = {MacSetupStep::Bluetooth{SetupBluetooth::notAsked}}}},
        {"bluetooth-denied", {.step = {MacSetupStep::Bluetooth{SetupBluetooth::denied}}}},
        {"bluetooth-off", {.step = {MacSetupStep::Bluetooth{SetupBluetooth::off}}, .canOpenBluetoothSettings = true}},
        {"bluetooth-unsupported", {.step = {MacSetupStep::Bluetooth{SetupBluetooth::unsupported}}}},
        {"bluetooth-no-service",
         {.step = {MacSetupStep::Bluetooth{SetupBluetooth::unsupported}}, .bluetoothServiceMissing = true}},
        {"find-phone", {.step = {MacSetupStep::FindPhone{false}}}},
        {"find-phone-still-nothing", {.step = {MacSetupStep::FindPhone{true}}, .lookingFor = Seconds(75)}},
        {"pairing-no-prompt", {.step = {MacSetupStep::Pairing{}}, .pairingFor = Seconds(31)}},
        {"pairing-refused", {.step = {MacSetupStep::PairingCancelled{}}, .pairingRefused = true}},
        {"done-waiting", {.step = {MacSetupStep::Done{true}}}},
        {"done-no-tray", {.step = {MacSetupStep::Done{false}}, .hasTray = false}},
        {"done-dark", {.step = {MacSetupStep::Done{true}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPageWidget page;
        if (c.dark) page.setPalette(darkPalette());
        page.showPage(setupPage(c.facts));
        page.setStartAtLogin(true);  // as the setup model starts it
        page.show();
        settle();
        const QImage image = naturalScreenshot(page, std::string("setup-") + c.name);
        ASSERT_EQ(image.size(), QSize(SetupPageWidget::width, SetupPageWidget::height));
        EXPECT_FALSE(oneColour(image));
        expectNothingClipped(page);
    }
}

// A first launch on the simulated computer: the phone near by pairs, and "Done" finishes setup
// with the start-at-login choice and closes the window.
class SetupViewOnTheApp : public ::testing::Test {
protected:
    int setupShown = 0;
    int closed = 0;
    std::unique_ptr<SimulatedApp> sim = std::make_unique<SimulatedApp>(SimulatedLaunch{
        .windows = {.showSetupWindow = [this] { ++setupShown; }},
        .paired = false,
    });
    std::unique_ptr<SetupView> view;

    void SetUp() override {
        view = std::make_unique<SetupView>(sim->app(), sim->world().loop(), [this] { ++closed; });
        view->show();
        run(Seconds(0));
    }
    void run(Seconds span) {
        sim->runFor(span);
        settle();
    }
};

TEST_F(SetupViewOnTheApp, DoneFinishesSetupWithTheChoiceAndCloses) {
    EXPECT_TRUE(showsLabel(*view, "Open Velmorand on your iPhone"));
    run(Seconds(3));
    ASSERT_TRUE(showsLabel(*view, "You’re set"));
    auto* startAtLogin = view->findChild<QCheckBox*>();
    ASSERT_TRUE(startAtLogin && startAtLogin->isChecked());
    startAtLogin->click();
    EXPECT_FALSE(sim->app().setup().startAtLogin().value());
    startAtLogin->click();

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view->findChild<SetupPageWidget*>(), &enter);
    EXPECT_TRUE(sim->app().setup().finished().value());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(sim->world().loginItem().isEnabled());
}

TEST_F(SetupViewOnTheApp, StartOverForgetsThePhoneAndLooksAgain) {
    run(Seconds(20));
    ASSERT_TRUE(showsLabel(*view, "You’re set"));
    sim->app().scanner().forget();
    run(Seconds(0.5));
    EXPECT_EQ(setupShown, 2);  // at launch, and after the phone was forgotten
    auto* startOver = buttonTitled(*view, QStringLiteral("Start over"));
    ASSERT_NE(startOver, nullptr);
    startOver->click();
    run(Seconds(0));
    EXPECT_EQ(setupShown, 3);
    EXPECT_EQ(sim->app().setup().lookingFor(), Seconds(0));
    EXPECT_FALSE(sim->app().scanner().isPaired().value());
}

// No phone in range: the hints come with time alone, and the page's links and buttons reach the
// desktop.
TEST(SetupViewAlone, HintsComeWithTimeAndButtonsReachTheDesktop) {
    SimWorld world;
    SimCentral central(world);
    central.setAuthorizationDecided(false);
    RecordingDiagnostics diagnostics;
    auto defaults = world.openKeyValueStore();
    PhoneScanner scanner(simScannerPorts(world, central, *defaults, diagnostics));
    Preferences preferences(*defaults, world.loginItem());
    MacSetup setup({world.clock(), world.loop(), *defaults, scanner, preferences});
    SimDesktopSettings desktopSettings(world);
    SimUrlOpener urls(world);
    SetupView view({
        .setup = setup,
        .scanner = scanner,
        .desktopSettings = desktopSettings,
        .urls = urls,
        .loop = world.loop(),
        .close = {},
        .quit = {},
        .hasTray = [] { return true; },
        .phoneAppPage = "https://velmorand.example/iphone",
    });
    view.show();
    const auto run = [&world](Seconds span) {
        world.runFor(span);
        settle();
    };
    run(Seconds(0));
    ASSERT_TRUE(showsLabel(view, "Allow Bluetooth"));
    click(view, QStringLiteral("Continue"));
    run(Seconds(14.5));
    EXPECT_TRUE(showsLabel(view, "Open Velmorand on your iPhone"));
    const QString stillLooking =
        QStringLiteral("Still looking. Make sure Bluetooth is on and Velmorand is open on your iPhone.");
    EXPECT_FALSE(showsLabel(view, stillLooking));
    run(Seconds(1));
    EXPECT_TRUE(showsLabel(view, stillLooking));
    click(view, QStringLiteral("Get Velmorand for iPhone"));
    EXPECT_EQ(urls.opened(), std::vector<std::string>{"https://velmorand.example/iphone"});

    central.setState(BleCentralState::poweredOff);
    run(Seconds(0.5));
    ASSERT_TRUE(showsLabel(view, "Turn Bluetooth on"));
    click(view, QStringLiteral("Open Bluetooth settings"));
    EXPECT_NE(world.transcriptText().find("desktop settings: open bluetooth"), std::string::npos);
    desktopSettings.setHasPanel(DesktopPanel::bluetooth, false);
    run(Seconds(1));
    EXPECT_EQ(buttonTitled(view, QStringLiteral("Open Bluetooth settings")), nullptr);

    central.setState(BleCentralState::unsupported, true);  // bluetoothd stopped
    run(Seconds(0.5));
    EXPECT_TRUE(
        showsLabel(view, "Velmorand can’t reach the Bluetooth service. Make sure Bluetooth is installed and running."));
}

}  // namespace Velmorand::test
