/*
 * Checks the heads-up card that warns before a lock in four ways: its rendered look at a fixed
 * width, the window placed at the primary screen's top right without taking the focus, the
 * accessible alert name that follows the countdown, and a layout that gives digits equal cells.
 * Fixture tests pass the session's reason to SKIP_WITHOUT_FAKE when the desktop session reports
 * itself unavailable. The FigureLayout test measures with a fake advance function and needs no
 * session. Views and windows are built per test and laid out or exposed before their geometry is
 * read.
 */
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

#include "Velmorand/views/qt/FigureLabel.hpp"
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

// Shared by several tests: a five-second countdown with the moving-phone hint.
const MacWarningCard lockingIn5{Headline::lockingIn(5), Hint::iPhoneMoving};

// A press and release of the left button in the middle of the widget, as the window system
// delivers them.
void click(QWidget* widget) {
    // Press and release carry the same local point, the widget's centre, and the global point
    // mapped from it.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the button's handler has run before click returns. The
    // release reports NoButton as held because nothing is pressed after it.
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
    // Each pair is a card and whether high contrast is on. The three cover a countdown, locking
    // now with the touch hint, and the may-soon warning in high contrast.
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
        // adjustSize lays the card out at its natural size, yet the width must stay 376 whatever
        // the words.
        EXPECT_EQ(view.width(), 376);
        cards.push_back(view.grab().toImage());
    }
    int height = 0;
    for (const auto& card : cards) height += card.height();
    // The cards are stacked with a 24-pixel margin all round. For example, three cards 100 high
    // give a 424 by 348 sheet.
    QImage sheet(376 + 48, height + 48, QImage::Format_ARGB32);
    sheet.fill(QApplication::palette().color(QPalette::Window).darker(125));
    QPainter painter(&sheet);
    int y = 24;
    for (const auto& card : cards) {
        // A card whose grab is a single colour drew nothing.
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
    // The work window is made active first, so that its still being active after the click shows
    // the card never took the focus.
    ASSERT_TRUE(runQtUntil([&] { return work.isActiveWindow(); }));

    X11CardWindow window([] { return false; });
    int presses = 0;
    window.setImHere([&] { ++presses; });
    window.show(lockingIn5);
    HeadsUpCardView* card = window.view();
    ASSERT_NE(card, nullptr);
    // Flags and geometry are read only once the card's window is exposed.
    ASSERT_TRUE(runQtUntil([&] { return card->windowHandle() && card->windowHandle()->isExposed(); }));
    const auto flags = card->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::WindowStaysOnTopHint) &&
                flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(card->windowType(), Qt::Tool);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The card sits 12 pixels in from the right and 12 down from the top. On a 1920 by 1080
    // available area, topRight is (1919, 0), so the card's topRight is (1907, 12).
    EXPECT_EQ(card->geometry().topRight(), available.topRight() + QPoint(-12, 12));
    EXPECT_EQ(card->width(), 376);

    // A new countdown shown on the same window must not move it.
    window.show({Headline::lockingIn(4), Hint::iPhoneMoving});
    EXPECT_EQ(card->geometry().topRight(), available.topRight() + QPoint(-12, 12));
    auto* button = card->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("I’m here"));
    // The first click already acts, with no earlier click to activate the card.
    click(button);
    EXPECT_EQ(presses, 1);
    // Gives the window system 50 ms to move the focus before the checks, should the click do so.
    runQtFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(work.isActiveWindow());
    EXPECT_FALSE(card->isActiveWindow());

    window.hide();
    // The view pointer is still used after hide, so hide must leave the view object alive.
    EXPECT_FALSE(card->isVisible());
}

// Screen readers see the card as an alert named by its words, which follow the countdown.
TEST_F(HeadsUpCardTest, AnAlertNamedByItsWords) {
    X11CardWindow window([] { return false; });
    window.show(lockingIn5);
    // The name is the announced sentence. After the next show, it follows the countdown with no
    // further announce.
    window.announce("Locking in 5 s. Your iPhone is moving away.");
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(window.view());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::AlertMessage);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Locking in 5 s. Your iPhone is moving away."));
    window.show({Headline::lockingIn(4), Hint::iPhoneMoving});
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Locking in 4 s. Your iPhone is moving away."));
}

// Each digit takes the widest digit's cell, centred in it, whatever widths the font gives them.
TEST(FigureLayout, DigitsShareOneWidthAndTheRestStaysPut) {
    const auto advance = [](const QString& run) {
        qreal width = 0;
        // Fake widths: '1' is 3, '8' is 9, everything else 6, so the widest digit cell is 9.
        for (const QChar c : run) width += c == u'1' ? 3 : c == u'8' ? 9 : 6;
        return width;
    };
    const auto eight = FigureLayout::of("Locking in 8 s", advance);
    const auto one = FigureLayout::of("Locking in 1 s", advance);
    EXPECT_EQ(eight.width, one.width);
    ASSERT_EQ(one.pieces.size(), 3u);
    ASSERT_EQ(eight.pieces.size(), 3u);
    // "Locking in " is 11 characters of width 6, which is 66. The 3-wide '1' is centred in its
    // 9-wide cell at (9 - 3) / 2 = 3, giving 69.
    EXPECT_EQ(one.pieces[1].x, 11 * 6 + 3) << "the narrow digit centred in its cell";
    EXPECT_EQ(eight.pieces[2].x, one.pieces[2].x) << "the unit keeps its place";
    // Both digits take 9-wide cells, so the width is 18 rather than the advances' sum of 12.
    EXPECT_EQ(FigureLayout::of("18", advance).width, 18);
    EXPECT_EQ(FigureLayout::of("", advance).width, 0);
}

// The card's countdown as the card lays it out in the desktop's font.
TEST_F(HeadsUpCardTest, TheCountdownKeepsItsWidth) {
    HeadsUpCardView view;
    auto* headline = view.findChild<FigureLabel*>();
    ASSERT_NE(headline, nullptr);
    std::vector<int> widths;
    // Widths are compared only between counts with the same number of digits: 8 with 1, and 10
    // with 11.
    for (const int seconds : {8, 1, 10, 11}) {
        view.setLook(headsUpCardLook({Headline::lockingIn(seconds), Hint::iPhoneMoving}, false));
        EXPECT_EQ(headline->text(), QStringLiteral("Locking in %1 s").arg(seconds));
        widths.push_back(headline->sizeHint().width());
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[2], widths[3]);
}

}  // namespace
}  // namespace Velmorand::test
