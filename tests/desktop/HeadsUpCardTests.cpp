#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "Velmorand/views/qt/HeadsUpCardView.hpp"
#include "Velmorand/views/qt/X11CardWindow.hpp"
#include "common/MissingFake.hpp"
#include "desktop/DesktopSession.hpp"
#include "desktop/Screenshot.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

using VelmorandCore::MacWarningCard;
using Headline = MacWarningCard::Headline;
using Hint = MacWarningCard::Hint;

const MacWarningCard lockingIn5{Headline::lockingIn(5), Hint::iPhoneMoving};

// A press and release of the left button in the middle of the widget, as the window system
// delivers them.
void click(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class HeadsUpCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = DesktopSession::current().unavailable()) SKIP_WITHOUT_FAKE() << *reason;
    }
};

// The card as the user sees it, on the desktop's background: counting down, with the idle hint,
// and with the desktop's high contrast.
TEST_F(HeadsUpCardTest, Screenshot) {
    const std::pair<MacWarningCard, bool> looks[] = {
        {lockingIn5, false},
        {{Headline::lockingNow(), Hint::touchToStay}, false},
        {{Headline::maySoon(), Hint::iPhoneMoving}, true},
    };
    std::vector<QImage> cards;
    for (const auto& [card, highContrast] : looks) {
        HeadsUpCardView view;
        view.setLook(headsUpCardLook(card, highContrast));
        view.adjustSize();
        EXPECT_EQ(view.width(), 376);
        cards.push_back(view.grab().toImage());
    }
    int height = 0;
    for (const auto& card : cards) height += card.height();
    QImage sheet(376 + 48, height + 48, QImage::Format_ARGB32);
    sheet.fill(QApplication::palette().color(QPalette::Window).darker(125));
    QPainter painter(&sheet);
    int y = 24;
    for (const auto& card : cards) {
        EXPECT_FALSE(oneColour(card));
        painter.drawImage(24, y, card);
        y += card.height();
    }
    painter.end();
    EXPECT_TRUE(sheet.save(screenshotFolder() + "/heads-up-card.png"));
}

TEST_F(HeadsUpCardTest, ShowsTopRightWithoutTakingTheFocusAndTheFirstClickActs) {
    QWidget work;  // the window the user is typing in
    work.resize(200, 100);
    work.show();
    work.activateWindow();
    ASSERT_TRUE(runQtUntil([&] { return work.isActiveWindow(); }));

    X11CardWindow window([] { return false; });
    int presses = 0;
    window.setImHere([&] { ++presses; });
    window.show(lockingIn5);
    HeadsUpCardView* card = window.view();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(runQtUntil([&] { return card->windowHandle() && card->windowHandle()->isExposed(); }));
    const auto flags = card->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::WindowStaysOnTopHint) &&
                flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(card->windowType(), Qt::Tool);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(card->geometry().topRight(), available.topRight() + QPoint(-12, 12));
    EXPECT_EQ(card->width(), 376);

    window.show({Headline::lockingIn(4), Hint::iPhoneMoving});
    EXPECT_EQ(card->geometry().topRight(), available.topRight() + QPoint(-12, 12));
    auto* button = card->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("I’m here"));
    click(button);
    EXPECT_EQ(presses, 1);
    runQtFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(work.isActiveWindow());
    EXPECT_FALSE(card->isActiveWindow());

    window.hide();
    EXPECT_FALSE(card->isVisible());
}

// Screen readers see the card as an alert named by its words, which follow the countdown.
TEST_F(HeadsUpCardTest, AnAlertNamedByItsWords) {
    X11CardWindow window([] { return false; });
    window.show(lockingIn5);
    window.announce("Locking in 5 s. Your iPhone is moving away.");
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(window.view());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::AlertMessage);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Locking in 5 s. Your iPhone is moving away."));
    window.show({Headline::lockingIn(4), Hint::iPhoneMoving});
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Locking in 4 s. Your iPhone is moving away."));
}

}  // namespace
}  // namespace Velmorand::test
