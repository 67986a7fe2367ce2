/*
 * Renders the tray icon's images with Qt. Glyphs are drawn from SVG resources and cached by glyph
 * and size. A fade frame is built by drawing its under image, recursively, and then its glyph,
 * with opacities that add up to one. `icon()` puts one pixmap for each listed size into a QIcon.
 */
#include "Velmorand/shell/qt/MenuBarArtwork.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace Velmorand {

namespace {

QImage transparentImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage MenuBarArtwork::glyph(VelmorandCore::MenuBarGlyph glyph, int size) {
    // `try_emplace` inserts an empty image only on the first request for this glyph and size.
    // Later calls return the cached image, even a transparent one left by a missing resource.
    auto [it, added] = glyphs_.try_emplace({glyph, size});
    if (added) {
        it->second = transparentImage(size);
        const auto name = QString::fromStdString(VelmorandCore::imageName(glyph));
        QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
        if (renderer.isValid()) {
            QPainter painter(&it->second);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
    }
    return it->second;
}

QImage MenuBarArtwork::draw(const MenuBarImage& image, int size) {
    if (!image.under()) return glyph(image.glyph(), size);
    // A NaN mix counts as fully faded in, and other values are clamped. A mix of 1.4 draws only
    // the glyph; 0.25 draws the under image at 0.75 opacity and the glyph at 0.25.
    const double mix = std::isnan(image.mix()) ? 1.0 : std::clamp(image.mix(), 0.0, 1.0);
    auto frame = transparentImage(size);
    QPainter painter(&frame);
    painter.setOpacity(1 - mix);
    // This recursion means that when the under image is itself a fade, all of its layers are
    // composed.
    painter.drawImage(0, 0, draw(*image.under(), size));
    painter.setOpacity(mix);
    painter.drawImage(0, 0, glyph(image.glyph(), size));
    return frame;
}

QIcon MenuBarArtwork::icon(const MenuBarImage& image) {
    QIcon icon;
    for (const int size : sizes) icon.addPixmap(QPixmap::fromImage(draw(image, size)));
    return icon;
}

}  // namespace Velmorand
