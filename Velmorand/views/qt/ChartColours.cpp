/*
 * Maps each chart colour to a QColor, scaled by an opacity, and builds pens from a stroke
 * description using those colours.
 */
#include "Velmorand/views/qt/ChartColours.hpp"

#include <QList>
#include <algorithm>

namespace Velmorand {

QColor chartColour(ChartColour colour, const QPalette& palette, double opacity) {
    QColor base;
    switch (colour) {
        case ChartColour::accent: base = palette.color(QPalette::Highlight); break;
        case ChartColour::secondary:
            base = palette.color(QPalette::WindowText);
            // Secondary is the text colour at 55% alpha. The opacity multiplies that value, so an
            // opacity of 0.5 gives 0.275.
            base.setAlphaF(0.55F);
            break;
        case ChartColour::red: base = QColor(0xff, 0x3b, 0x30); break;
        case ChartColour::orange: base = QColor(0xff, 0x95, 0x00); break;
        case ChartColour::yellow: base = QColor(0xe6, 0xb8, 0x00); break;
        case ChartColour::green: base = QColor(0x34, 0xc7, 0x59); break;
        case ChartColour::pink: base = QColor(0xff, 0x2d, 0x55); break;
        case ChartColour::purple: base = QColor(0xaf, 0x52, 0xde); break;
        case ChartColour::teal: base = QColor(0x30, 0xb0, 0xc7); break;
        case ChartColour::gray: base = QColor(0x8e, 0x8e, 0x93); break;
    }
    // Opacity is clamped to 0..1 and multiplies the colour's existing alpha rather than replacing
    // it.
    base.setAlphaF(base.alphaF() * static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return base;
}

QPen chartPen(const ChartStroke& stroke, const QPalette& palette) {
    QPen pen(chartColour(stroke.colour, palette, stroke.opacity));
    pen.setWidthF(stroke.width);
    pen.setCapStyle(Qt::FlatCap);
    // A zero or negative width skips the pattern, which avoids the division below, so the pen
    // draws solid.
    if (!stroke.dash.empty() && stroke.width > 0) {
        QList<qreal> dashes;
        // For example, dashes {4, 2} at width 2 become {2, 1} in pen widths.
        for (const double length : stroke.dash) dashes.append(length / stroke.width);
        pen.setDashPattern(dashes);
    }
    return pen;
}

}  // namespace Velmorand
