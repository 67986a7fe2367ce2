#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <string>

namespace Velmorand::test {

// The build's screenshots folder, made on first use.
inline QString screenshotFolder() {
    QDir().mkpath(QStringLiteral(VELMORAND_OUTPUT));
    return QStringLiteral(VELMORAND_OUTPUT);
}

inline bool oneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
        }
    }
    return true;
}

// A dark theme's palette, for the views' look on dark desktops.
inline QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    return dark;
}

// The widget as a window of the settings' width shows it, saved as `name`.png.
inline QImage screenshot(QWidget& widget, const QString& name, int width = 480) {
    widget.setContentsMargins(16, 16, 16, 16);
    widget.setFixedWidth(width);
    widget.adjustSize();
    // A window takes wrapped text's height only from its height for the width it has.
    if (widget.hasHeightForWidth()) widget.resize(width, std::max(widget.height(), widget.heightForWidth(width)));
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    image.save(screenshotFolder() + "/" + name + ".png");
    return image;
}

// The widget at the size it lays itself out to, saved as `name`.png.
inline QImage naturalScreenshot(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    widget.adjustSize();
    const QImage image = widget.grab().toImage();
    image.save(screenshotFolder() + "/" + QString::fromStdString(name) + ".png");
    return image;
}

}  // namespace Velmorand::test
