#include "Velmorand/views/qt/SignalPlot.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Velmorand/views/qt/ChartColours.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

using Model = SignalGraphModel;

constexpr int topMargin = 4;
constexpr int labelGap = 3;
constexpr double farOutside = 1000;  // dBm or s; beyond it a value only needs to lie off the plot

// Chart units to pixels. Values far off the plot are held back so the painter never sees
// coordinates it cannot handle; what lies off the plot is cut at its edge by the clip.
class Mapping {
public:
    explicit Mapping(const QRectF& plot) : plot_(plot) {}

    double x(double seconds) const {
        return plot_.left() + (limited(seconds) - Model::earliest) / -Model::earliest * plot_.width();
    }
    double y(double dBm) const {
        return plot_.top() + (Model::strongest - limited(dBm)) / (Model::strongest - Model::weakest) * plot_.height();
    }
    QPointF point(const Model::Point& p) const { return {x(p.x), y(p.y)}; }

private:
    static double limited(double value) { return std::clamp(value, -farOutside, farOutside); }
    QRectF plot_;
};

struct MarkPainter {
    QPainter& painter;
    const Mapping& map;
    const QRectF& plot;
    const QPalette& palette;

    void operator()(const Model::Band& band) const {
        const double top = band.top ? map.y(*band.top) : plot.top();
        const double bottom = band.bottom ? map.y(*band.bottom) : plot.bottom();
        const QRectF rect(QPointF(map.x(band.fromX), top), QPointF(map.x(band.toX), bottom));
        painter.fillRect(rect.normalized(), chartColour(band.colour, palette, band.opacity));
    }
    void operator()(const Model::Dots& dots) const {
        const double radius = std::sqrt(dots.area / std::numbers::pi);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chartColour(dots.colour, palette, dots.opacity));
        for (const auto& point : dots.points) painter.drawEllipse(map.point(point), radius, radius);
        painter.setBrush(Qt::NoBrush);
    }
    void operator()(const Model::Line& line) const {
        if (line.points.empty()) return;
        QPainterPath path(map.point(line.points.front()));
        for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(map.point(line.points[i]));
        painter.setPen(chartPen(line.stroke, palette));
        painter.drawPath(path);
    }
    void operator()(const Model::Rule& rule) const {
        painter.setPen(chartPen(rule.stroke, palette));
        if (rule.vertical) {
            const double x = map.x(rule.at);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        } else {
            const double y = map.y(rule.at);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
};

QFont captionFont(QFont font) {
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return font;
}

void paintAnnotations(QPainter& painter, const Mapping& map, const QRectF& plot, const Model::Display& display,
                      const QPalette& palette, const QFont& font) {
    painter.setFont(captionFont(font));
    const QFontMetricsF metrics(painter.font());
    for (const auto& note : display.annotations) {
        const QString text = qtText(note.text);
        const double width = metrics.horizontalAdvance(text);
        const double y = map.y(note.y);
        // One point off the rule, kept inside the plot so a level near an edge stays named.
        double top = note.above ? y - 1 - metrics.height() : y + 1;
        top = std::clamp(top, plot.top(), plot.bottom() - metrics.height());
        const double left = note.leading ? plot.left() + 2 : plot.right() - 2 - width;
        painter.setPen(chartColour(note.colour, palette));
        painter.drawText(QRectF(left, top, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

}  // namespace

SignalPlot::SignalPlot(QWidget* parent) : QWidget(parent) {
    setFixedHeight(chartHeight);
    setMinimumWidth(240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SignalPlot::setDisplay(SignalGraphModel::Display display) {
    display_ = std::move(display);
    setAccessibleName(qtText(display_.accessibleLabel));
    setAccessibleDescription(qtText(display_.accessibleValue));
    update();
}

QRect SignalPlot::plotArea(const QRect& bounds, const QFontMetrics& metrics) {
    return bounds.adjusted(1, topMargin, -1, -(metrics.height() + labelGap));
}

void SignalPlot::paint(QPainter& painter, const QRect& bounds, const SignalGraphModel::Display& display,
                       const QPalette& palette, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRectF plot = plotArea(bounds, metrics);
    const Mapping map(plot);

    // The grid and labels of the time marks, under everything else.
    QColor grid = palette.color(QPalette::WindowText);
    grid.setAlphaF(0.15F);
    for (const auto& label : display.axisLabels) {
        const double x = map.x(label.x);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString text = qtText(label.text);
        const double width = metrics.horizontalAdvance(text);
        const double left = std::clamp(x - width / 2, double(bounds.left()), bounds.right() + 1 - width);
        painter.setPen(chartColour(ChartColour::secondary, palette));
        painter.drawText(QRectF(left, plot.bottom() + labelGap, width + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }

    painter.setClipRect(plot);
    const MarkPainter markPainter{painter, map, plot, palette};
    for (const auto& mark : display.marks) std::visit(markPainter, mark);
    paintAnnotations(painter, map, plot, display, palette, font);
    painter.restore();
}

void SignalPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), display_, palette(), font());
}

}  // namespace Velmorand
