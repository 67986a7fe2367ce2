#include "Velmorand/views/qt/SettingsPage.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <memory>

#include "Velmorand/views/qt/BottomFade.hpp"
#include "Velmorand/views/qt/DeveloperTools.hpp"
#include "Velmorand/views/qt/ForgetPhoneRow.hpp"
#include "Velmorand/views/qt/MissedLockRow.hpp"
#include "Velmorand/views/qt/NeedsYouSection.hpp"
#include "Velmorand/views/qt/ProblemReportRowView.hpp"
#include "Velmorand/views/qt/SignalSection.hpp"
#include "Velmorand/views/qt/SoFarSection.hpp"
#include "Velmorand/views/qt/UpdatesSection.hpp"
#include "common/AppWorld.hpp"
#include "desktop/Screenshot.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {
namespace {

// The page as the settings window holds it: every section in its place, on the whole app.
TEST(SettingsPage, EverySectionHasItsPlaceOnceAPhoneIsPaired) {
    AppWorld sim(true);
    int quits = 0;
    const std::unique_ptr<SettingsView> page(makeSettingsPage(*sim.app, sim.world.loop(), [&] { ++quits; }));
    page->resize(SettingsView::formWidth, SettingsView::formHeight);
    page->show();
    const auto settle = [&](double seconds) {
        sim.world.runFor(VelmorandCore::Seconds(seconds));
        QApplication::processEvents();
    };
    settle(40);  // connected, with a chart's worth of readings

    ASSERT_FALSE(page->showsGate());
    for (QWidget* section :
         std::initializer_list<QWidget*>{page->findChild<ProblemReportRowView*>(), page->findChild<ForgetPhoneRow*>(),
                                         page->findChild<DeveloperTools*>(), page->findChild<UpdatesSection*>(),
                                         page->findChild<MissedLockRow*>()}) {
        ASSERT_NE(section, nullptr);
        EXPECT_TRUE(section->isVisibleTo(page.get())) << section->metaObject()->className();
    }
    // These show themselves only when they have something to say, and leave no gap before.
    ASSERT_NE(page->findChild<NeedsYouSection*>(), nullptr);
    EXPECT_FALSE(page->findChild<NeedsYouSection*>()->isVisibleTo(page.get()));
    ASSERT_NE(page->findChild<SoFarSection*>(), nullptr);
    EXPECT_FALSE(page->findChild<SoFarSection*>()->parentWidget()->isVisibleTo(page.get())) << "no locks yet";

    auto* tools = page->findChild<DeveloperTools*>();
    auto* signal = tools->findChild<SignalSection*>();
    ASSERT_NE(signal, nullptr);
    EXPECT_FALSE(signal->isVisibleTo(page.get())) << "collapsed at first";
    auto* advanced = tools->advancedRow();
    advanced->click();
    settle(2);
    ASSERT_TRUE(runQtUntil([&] { return !advanced->isMoving(); }));
    EXPECT_TRUE(signal->isVisibleTo(page.get())) << "the phone is connected";

    const QImage image = naturalScreenshot(*page->scrollArea()->widget(), "settings-whole-page");
    EXPECT_FALSE(oneColour(image));
    EXPECT_GT(image.height(), SettingsView::formHeight) << "the page scrolls";
}

// The last rows fade into the window: the bottom line is the window's colour, the row above the
// fade is untouched, and the fade follows the area when it grows.
TEST(SettingsPage, TheBottomRowsFadeIntoTheWindow) {
    QWidget area;
    area.setAutoFillBackground(true);
    QPalette palette = area.palette();
    palette.setColor(QPalette::Window, Qt::black);
    area.setPalette(palette);
    auto* fade = new BottomFade(&area);
    palette.setColor(QPalette::Window, Qt::white);
    fade->setPalette(palette);
    area.resize(100, 100);
    area.show();
    QApplication::processEvents();
    area.resize(100, 200);
    QApplication::processEvents();

    const QImage image = area.grab().toImage();
    EXPECT_EQ(fade->geometry(), QRect(0, 200 - BottomFade::height, 100, BottomFade::height));
    EXPECT_GT(qGray(image.pixel(50, 199)), 230);
    EXPECT_EQ(qGray(image.pixel(50, 200 - BottomFade::height - 1)), 0);
    const int middle = qGray(image.pixel(50, 200 - BottomFade::height / 2));
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 200);
}

}  // namespace
}  // namespace Velmorand::test
