/*
 * A mouse-transparent overlay child tracks its parent's resizes through an event filter. It paints
 * a vertical gradient from clear to the window colour over the bottom `height` pixels of that
 * parent.
 */
#include "Velmorand/views/qt/BottomFade.hpp"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace Velmorand {

BottomFade::BottomFade(QWidget* area) : QWidget(area) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    area->installEventFilter(this);
    follow();
}

bool BottomFade::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the area still handle its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) follow();
    return false;
}

void BottomFade::follow() {
    const QWidget* area = parentWidget();
    setGeometry(0, area->height() - height, area->width(), height);
    // raise keeps the fade above any rows added to the area after it.
    raise();
}

void BottomFade::paintEvent(QPaintEvent*) {
    // The colour the page's rows sit on, clear at the top and opaque at the very bottom.
    QColor window = palette().color(QPalette::Window);
    // The gradient is in the widget's own coordinates: clear at y 0 and fully opaque at y 28, its
    // full height.
    QLinearGradient fade(0, 0, 0, height);
    QColor clear = window;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(1, window);
    QPainter painter(this);
    painter.fillRect(rect(), fade);
}

}  // namespace Velmorand
