#include "Velmorand/views/qt/X11CardWindow.hpp"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "Velmorand/link/HeadsUpCardPlacement.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

CardRect cardRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

std::vector<CardScreen> desktopScreens() {
    std::vector<CardScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({.geometry = cardRect(screen->geometry()),
                           .available = cardRect(screen->availableGeometry()),
                           .primary = screen == QGuiApplication::primaryScreen()});
    return screens;
}

}  // namespace

X11CardWindow::X11CardWindow(std::function<bool()> highContrast) : highContrast_(std::move(highContrast)) {}

X11CardWindow::~X11CardWindow() = default;

void X11CardWindow::show(const VelmorandCore::MacWarningCard& card) {
    if (!view_) {
        view_ = std::make_unique<HeadsUpCardView>();
        view_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus);
        view_->setAttribute(Qt::WA_ShowWithoutActivating);
        view_->setWindowTitle(QStringLiteral("Velmorand"));
        QObject::connect(view_.get(), &HeadsUpCardView::imHere, [this] {
            if (imHere_) imHere_();
        });
    }
    const bool visible = view_->isVisible();
    if (!visible) highContrastNow_ = highContrast_ && highContrast_();
    view_->setLook(headsUpCardLook(card, highContrastNow_));
    // A countdown step changes the words only: the card stays where the user saw it come.
    if (visible) return;
    view_->adjustSize();
    const QPoint pointer = QCursor::pos();
    const CardPoint at =
        cardTopLeft(desktopScreens(), {pointer.x(), pointer.y()}, view_->width(), {view_->x(), view_->y()});
    view_->move(at.x, at.y);
    view_->show();
}

void X11CardWindow::hide() {
    if (view_) view_->hide();
}

void X11CardWindow::announce(std::string_view text) {
    // The card is an alert named by its words; the event has screen readers read it out.
    if (!view_) return;
    view_->setAccessibleName(qtText(text));
    QAccessibleEvent event(view_.get(), QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

int X11CardWindow::screenCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

}  // namespace Velmorand
