/*
 * Lays out and paints one line of text so that every digit takes a fixed-width cell.
 * FigureLayout::of measures the widest digit, then splits the text into single digits and whole
 * runs of non-digits, recording each piece's x offset and the total width. FigureLabel builds this
 * layout from its current font for both sizeHint and paintEvent, so the width it asks for and the
 * text it draws agree. Empty text yields no pieces and a width of 0.
 */
#include "Velmorand/views/qt/FigureLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Velmorand {

FigureLayout FigureLayout::of(const QString& text, const std::function<qreal(const QString&)>& advance) {
    qreal cell = 0;
    // With digit widths of 7 for '1' and 9 for the others, the cell is 9.
    for (char digit = '0'; digit <= '9'; ++digit) cell = std::max(cell, advance(QString(QChar(digit))));
    FigureLayout layout;
    qsizetype start = 0;
    while (start < text.size()) {
        // Only ASCII digits count as figures.
        const bool digit = text[start] >= u'0' && text[start] <= u'9';
        qsizetype end = start + 1;
        // Digits one by one; any other run whole, so it keeps its shaping and kerning.
        if (!digit) {
            while (end < text.size() && !(text[end] >= u'0' && text[end] <= u'9')) ++end;
        }
        const QString piece = text.mid(start, end - start);
        const qreal width = advance(piece);
        // A digit is centred in its cell: a 7-wide '1' in a 9-wide cell sits 1 px in.
        layout.pieces.push_back({piece, layout.width + (digit ? (cell - width) / 2 : 0)});
        // For "12:" with a 9 px cell, '1' is placed at 1, '2' at 9 and ':' at 18.
        layout.width += digit ? cell : width;
        start = end;
    }
    return layout;
}

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

FigureLayout FigureLabel::layout() const {
    const QFontMetricsF metrics(font());
    return FigureLayout::of(text(), [&metrics](const QString& run) { return metrics.horizontalAdvance(run); });
}

QSize FigureLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // Keeps QLabel's height but replaces its width with the layout width, rounded up, plus the
    // contents margins and the margin on both sides.
    hint.setWidth(static_cast<int>(std::ceil(layout().width)) + margins.left() + margins.right() + 2 * margin());
    return hint;
}

// The minimum equals the preferred size, so a layout cannot squeeze the label narrower than its
// text.
QSize FigureLabel::minimumSizeHint() const { return sizeHint(); }

void FigureLabel::paintEvent(QPaintEvent*) {
    const FigureLayout figures = layout();
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetricsF metrics(font());
    qreal left = area.left();
    // With no horizontal alignment the text starts at the left; AlignHCenter is checked last.
    if (alignment() & Qt::AlignRight) left = area.right() - figures.width;
    if (alignment() & Qt::AlignHCenter) left = area.left() + (area.width() - figures.width) / 2;
    // Vertically centred unless AlignTop or AlignBottom is set.
    qreal top = area.top() + (area.height() - metrics.height()) / 2;
    if (alignment() & Qt::AlignTop) top = area.top();
    if (alignment() & Qt::AlignBottom) top = area.bottom() - metrics.height();

    QPainter painter(this);
    painter.setFont(font());
    // The disabled colour group greys the text when the widget is disabled.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    for (const auto& piece : figures.pieces)
        painter.drawText(QPointF(left + piece.x, top + metrics.ascent()), piece.text);
}

}  // namespace Velmorand
