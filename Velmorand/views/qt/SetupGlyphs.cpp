/*
 * Paints the setup window's glyphs from the palette. One glyph is the app icon with an optional
 * status badge. The other is a small status mark: a check, an exclamation mark, or, while looking,
 * a dot with waves that pulse in turn. The badge and the still marks share one painting routine.
 * Only the looking mark runs its timer, and only while the widget is visible.
 */
#include "Velmorand/views/qt/SetupGlyphs.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>

namespace Velmorand {

namespace {

constexpr int waveFrameMilliseconds = 280;
constexpr int wavePhases = 3;  // the dot, then each wave

// A filled circle with a white check or exclamation mark, as the badge and the status marks draw it.
void paintMark(QPainter& painter, const QRectF& rect, SetupStatusKind kind, const QPalette& palette) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(setupKindColour(kind, palette));
    painter.drawEllipse(rect);
    // The stroke scales with the circle at 12 percent of its width, so a 16-pixel mark gets a
    // stroke about 1.9 pixels wide.
    QPen pen(Qt::white, rect.width() * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // at turns fractions of the rectangle into points, so the marks keep their shape at any size.
    const auto at = [&rect](double x, double y) {
        return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height());
    };
    if (kind == SetupStatusKind::good) {
        QPainterPath check;
        check.moveTo(at(0.28, 0.52));
        check.lineTo(at(0.44, 0.68));
        check.lineTo(at(0.73, 0.36));
        painter.drawPath(check);
    } else {
        painter.drawLine(at(0.5, 0.27), at(0.5, 0.56));
        // With a round cap, a single point draws a dot as wide as the stroke, which forms the foot
        // of the exclamation mark.
        painter.drawPoint(at(0.5, 0.74));
    }
}

}  // namespace

QColor setupKindColour(SetupStatusKind kind, const QPalette& palette) {
    switch (kind) {
        case SetupStatusKind::good: return QColor(0x2e, 0xa0, 0x43);
        case SetupStatusKind::problem: return QColor(0xe8, 0x7d, 0x0d);
        case SetupStatusKind::looking: return palette.color(QPalette::Highlight);
    }
    // Reached only for a value outside the listed cases; it falls back to the highlight colour.
    return palette.color(QPalette::Highlight);
}

SetupIconView::SetupIconView(QWidget* parent) : QWidget(parent) {
    // Room for the badge, which reaches past the icon's corner, on both sides so the icon stays centred.
    setFixedSize(iconSize + 2 * badgeOffset, iconSize + badgeOffset);
}

void SetupIconView::setBadge(std::optional<SetupStatusKind> badge) {
    // An unchanged badge skips the repaint.
    if (badge == badge_) return;
    badge_ = badge;
    update();
}

void SetupIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(badgeOffset, 0, iconSize, iconSize);
    QSvgRenderer(QStringLiteral(":/app/com.velmorand.mac.svg")).render(&painter, icon);
    if (!badge_) return;
    // The badge's corner is pushed past the icon's bottom-right by badgeOffset, which is why the
    // constructor reserves that margin.
    const QRectF badge(icon.right() - badgeSize + badgeOffset, icon.bottom() - badgeSize + badgeOffset, badgeSize,
                       badgeSize);
    // A ring of the window's colour sets the badge off from the icon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    // Two pixels wider than the badge on every side.
    painter.drawEllipse(badge.adjusted(-2, -2, 2, 2));
    paintMark(painter, badge, *badge_, palette());
}

SetupStatusMark::SetupStatusMark(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    timer_->setInterval(waveFrameMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { animate(); });
}

void SetupStatusMark::setKind(SetupStatusKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    // The timer starts here only if the mark is shown. Otherwise showEvent starts it, and
    // hideEvent stops it, so a hidden mark never ticks.
    if (kind_ == SetupStatusKind::looking && isVisible()) {
        timer_->start();
    } else {
        timer_->stop();
    }
    update();
}

void SetupStatusMark::showEvent(QShowEvent*) {
    if (kind_ == SetupStatusKind::looking) timer_->start();
}

void SetupStatusMark::hideEvent(QHideEvent*) { timer_->stop(); }

void SetupStatusMark::animate() {
    // Phases cycle 0, 1, 2, 0: the dot, the inner wave, then the outer wave.
    phase_ = (phase_ + 1) % wavePhases;
    update();
}

void SetupStatusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel on each side so the antialiased edge is not clipped.
    const QRectF area(1, 1, size - 2, size - 2);
    if (kind_ != SetupStatusKind::looking) {
        paintMark(painter, area, kind_, palette());
        return;
    }
    // A dot with two waves on each side; one part after another is drawn at full strength.
    const QColor accent = setupKindColour(kind_, palette());
    const QPointF centre = area.center();
    const auto strength = [this, &accent](int part) {
        QColor colour = accent;
        colour.setAlphaF(part == phase_ ? 1.0 : 0.45);
        return colour;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(strength(0));
    painter.drawEllipse(centre, 2.2, 2.2);
    for (int wave = 1; wave <= 2; ++wave) {
        painter.setPen(QPen(strength(wave), 1.6, Qt::SolidLine, Qt::RoundCap));
        // The waves sit at radii 5.6 and 8.6.
        const double radius = 2.6 + 3.0 * wave;
        const QRectF arc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        // Qt angles are in sixteenths of a degree. Each arc spans 80 degrees: one runs from -40
        // degrees and centres on the right, the other from 140 degrees and centres on the left.
        painter.drawArc(arc, -40 * 16, 80 * 16);
        painter.drawArc(arc, 140 * 16, 80 * 16);
    }
}

}  // namespace Velmorand
