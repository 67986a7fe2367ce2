#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>
#include <string>

namespace Velmorand::test {

inline bool isOneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
        }
    }
    return true;
}

// Renders the widget as it lays itself out and keeps the PNG under the build's screenshots
// folder, for a person to look at.
inline QImage screenshot(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    widget.adjustSize();
    QImage image = widget.grab().toImage();
    QDir().mkpath(QStringLiteral(VELMORAND_OUTPUT));
    image.save(QStringLiteral(VELMORAND_OUTPUT "/") + QString::fromStdString(name) + QStringLiteral(".png"));
    return image;
}

}  // namespace Velmorand::test
