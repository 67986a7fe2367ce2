/*
 * Renders the bundled SVG icon into a pixmap at the label's device pixel ratio.
 */
#include "Velmorand/views/qt/AppIcon.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

namespace Velmorand {

QLabel* appIconLabel(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    const qreal scale = label->devicePixelRatioF();
    // The pixmap is sized in device pixels, for example 72 at ratio 2 gives 144×144. Because it is
    // tagged with the same ratio below, it draws at `size` logical pixels.
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/app/com.velmorand.mac.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // The painter is ended before the pixmap is handed to the label.
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    // Decoration only: the window's title and headline name the app.
    label->setAccessibleName(QString());
    // Clicks pass through the icon to whatever lies beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace Velmorand
