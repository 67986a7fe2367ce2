#include "Velmorand/views/qt/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "common/AppWorld.hpp"
#include "desktop/Screenshot.hpp"

namespace Velmorand::test {
namespace {

using VelmorandCore::Observable;

void saveShot(QWidget& widget, const char* name) {
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(screenshotFolder() + "/" + name + ".png"));
    EXPECT_FALSE(oneColour(image)) << name;
}

// The settings page on the whole simulated app, shown as a window would show it.
struct Page {
    AppWorld sim;
    Observable<bool> setupFinished;
    int setupShown = 0;
    int quits = 0;
    bool tray = true;
    SettingsView view;

    explicit Page(bool paired, bool finished = true, SettingsView::Sections sections = {})
        : sim(paired),
          setupFinished(finished),
          view(*sim.app, setupFinished,
               {
                   .showSetupWindow = [this] { ++setupShown; },
                   .quit = [this] { ++quits; },
                   .sections = std::move(sections),
                   .systemTrayAvailable = [this] { return tray; },
               }) {
        view.resize(SettingsView::formWidth, SettingsView::formHeight);
        view.show();
        settle();
    }
    // The model's changes reach the widgets on the next turn of the app's loop.
    void settle(VelmorandCore::Seconds span = VelmorandCore::Seconds(0)) {
        sim.world.runFor(span);
        sim.world.runDue();
        QApplication::processEvents();
    }
    Preferences& preferences() { return sim.app->preferences(); }
};

TEST(SettingsView, TheGateShowsUntilSetupIsFinishedAndReturnContinues) {
    Page page(true, false);
    VelmorandCore::setBool(*page.sim.defaults, UpdateController::automaticChecksKey, true);
    EXPECT_TRUE(page.view.showsGate());
    page.view.activateWindow();
    page.view.continueButton()->setFocus();
    QTest::keyClick(page.view.continueButton(), Qt::Key_Return);
    EXPECT_EQ(page.setupShown, 1);
    page.view.becameActive();
    EXPECT_TRUE(page.sim.updater.checks().empty()) << "no update check behind the gate";
    saveShot(page.view, "settings-gate");

    page.setupFinished.set(true);
    page.settle();
    EXPECT_FALSE(page.view.showsGate());
    EXPECT_EQ(page.sim.updater.checks().size(), 1u) << "the form came on screen";
}

TEST(SettingsView, HidingTheIconAsksFirstAndCancelKeepsItOn) {
    Page page(false);
    auto* box = page.view.menuBarIconSwitch()->box();
    box->click();
    ASSERT_TRUE(page.view.hideIconQuestion());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(page.preferences().showMenuBarIcon().value());

    page.view.hideIconQuestion()->reject();  // Cancel
    page.settle();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(page.preferences().showMenuBarIcon().value());

    box->click();
    auto* question = page.view.hideIconQuestion();
    ASSERT_TRUE(question);
    QAbstractButton* hide = nullptr;
    for (auto* button : question->buttons()) {
        if (button->text() == "Hide icon") hide = button;
    }
    ASSERT_TRUE(hide);
    hide->click();
    page.settle();
    EXPECT_FALSE(page.preferences().showMenuBarIcon().value());
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(page.preferences().showMenuBarIcon().value()) << "showing it needs no question";

    page.tray = false;
    page.preferences().setStartAtLogin(true);  // any change redraws the page
    page.settle();
    EXPECT_TRUE(page.view.menuBarIconSwitch()->isHidden());
}

TEST(SettingsView, AKeyPressOnTheSliderIsOneUndoableStep) {
    Page page(true);
    auto settings = page.preferences().engine().value();
    settings.nearThreshold = -65;
    settings.farThreshold = -75;
    page.preferences().setEngine(settings);
    page.settle();
    auto* card = page.view.lockDistanceCard();
    ASSERT_TRUE(card);
    auto* slider = card->slider().slider();
    EXPECT_EQ(slider->value(), -750);
    QTest::keyClick(slider, Qt::Key_Right);
    page.settle();
    EXPECT_EQ(page.preferences().engine().value().farThreshold, -76);
    EXPECT_EQ(page.preferences().engine().value().nearThreshold, -66);
    ASSERT_TRUE(card->note().isVisibleTo(&page.view));
    EXPECT_TRUE(card->note().text().startsWith("Was about ")) << card->note().text().toStdString();

    card->note().undoButton()->click();
    page.settle();
    EXPECT_EQ(page.preferences().engine().value().farThreshold, -75);
    EXPECT_EQ(slider->value(), -750);
    EXPECT_FALSE(card->note().isVisibleTo(&page.view));
}

// The pause row's group ends with the pause row while no router is known; the network's switch
// comes with the router.
TEST(SettingsView, TheNetworkRowTakesNoRoomUntilARouterIsKnown) {
    Page page(true);
    auto* network = page.view.findChild<TrustedNetworkRow*>();
    ASSERT_TRUE(network);
    EXPECT_FALSE(network->isVisibleTo(&page.view));
    auto* pause = page.view.findChild<PauseRow*>();
    ASSERT_TRUE(pause);
    EXPECT_GE(pause->menuButton()->width(),
              pause->menuButton()->fontMetrics().horizontalAdvance(pause->menuButton()->text()) +
                  pause->style()->pixelMetric(QStyle::PM_MenuButtonIndicator))
        << "room for the text beside the menu's arrow";
    saveShot(*pause->parentWidget(), "settings-pause-no-router");

    page.sim.network.setRouter("192.168.1.1", "aa:bb:cc:dd:ee:ff");
    page.sim.network.changeNetwork();
    page.settle(VelmorandCore::Seconds(1));
    EXPECT_TRUE(network->isVisibleTo(&page.view));
}

// What the user sees before pairing: the phone section, General and Quit, nothing to tune.
TEST(SettingsView, UnpairedPageScreenshot) {
    Page page(false);
    EXPECT_EQ(page.view.phoneHeader(), "Your iPhone");
    EXPECT_TRUE(page.view.pairButton()->isVisibleTo(&page.view));
    EXPECT_EQ(page.view.lockDistanceCard(), nullptr);
    saveShot(page.view, "settings-unpaired");
}

TEST(SettingsView, PairedPageScreenshot) {
    SettingsView::Sections sections;
    sections.missedLock = [](QWidget* parent) { return new QLabel("(missed-lock row)", parent); };
    Page page(true, true, std::move(sections));
    page.sim.network.setRouter("192.168.1.1", "aa:bb:cc:dd:ee:ff");
    page.sim.network.changeNetwork();
    page.preferences().setTrustedNetworks(
        {{VelmorandCore::TrustedNetwork("11:22:33:44:55:66", "10.0.0.1", page.sim.world.clock().wall())}});
    page.settle(VelmorandCore::Seconds(8));
    auto* card = page.view.lockDistanceCard();
    ASSERT_TRUE(card);
    QTest::keyClick(card->slider().slider(), Qt::Key_PageUp);
    page.settle();
    EXPECT_EQ(page.view.phoneHeader().toStdString(), page.sim.app->scanner().phoneName().value().value_or("?"));
    EXPECT_FALSE(page.view.pairButton()->isVisibleTo(&page.view));
    EXPECT_TRUE(card->note().isVisibleTo(&page.view));
    saveShot(page.view, "settings-paired");
    page.view.scrollArea()->verticalScrollBar()->setValue(page.view.scrollArea()->verticalScrollBar()->maximum());
    saveShot(page.view, "settings-paired-end");

    page.sim.app->lock().startPause(60, VelmorandCore::PauseInitiator::mac, "", false);
    page.settle();
    saveShot(page.view, "settings-paired-paused");
}

}  // namespace
}  // namespace Velmorand::test
