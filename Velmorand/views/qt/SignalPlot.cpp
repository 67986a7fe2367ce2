/*
 * Paints a SignalGraphModel display list into this widget or into any painter. Mapping turns
 * seconds and dBm into pixels of the plot area, which plotArea cuts out of the bounds above a row
 * of time labels. paint draws the grid and time labels first, then clips to the plot, draws each
 * mark in list order through MarkPainter, and finally draws the annotations. placeAnnotations
 * chooses each annotation's box so that it avoids the chart's lines, its rules and the other
 * annotations.
 */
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

    // Seconds run from Model::earliest at the left edge to 0 at the right, so a value halfway
    // between the two lands in the middle of the plot.
    double x(double seconds) const {
        return plot_.left() + (limited(seconds) - Model::earliest) / -Model::earliest * plot_.width();
    }
    // Stronger is higher: Model::strongest maps to the top edge and Model::weakest to the bottom
    // edge.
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

    // A band with no top or no bottom runs to that edge of the plot. normalized makes the
    // rectangle valid whichever way round from and to, or top and bottom, come.
    void operator()(const Model::Band& band) const {
        const double top = band.top ? map.y(*band.top) : plot.top();
        const double bottom = band.bottom ? map.y(*band.bottom) : plot.bottom();
        const QRectF rect(QPointF(map.x(band.fromX), top), QPointF(map.x(band.toX), bottom));
        painter.fillRect(rect.normalized(), chartColour(band.colour, palette, band.opacity));
    }
    void operator()(const Model::Dots& dots) const {
        // The size is given as an area, so the radius is √(area/π): an area of 12.57 gives a
        // radius of about 2 px.
        const double radius = std::sqrt(dots.area / std::numbers::pi);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chartColour(dots.colour, palette, dots.opacity));
        for (const auto& point : dots.points) painter.drawEllipse(map.point(point), radius, radius);
        // The brush is cleared so that later paths, such as a Line's, are stroked and not filled.
        painter.setBrush(Qt::NoBrush);
    }
    void operator()(const Model::Line& line) const {
        if (line.points.empty()) return;
        // A line of only one point just sets the path's start, so nothing is drawn for it.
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
    // The caption font is 80% of the chart font with a 6 pt floor: 10 pt gives 8 pt, and 7 pt
    // gives 6 rather than 5.6.
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return font;
}

bool segmentCrosses(const QRectF& box, QPointF from, QPointF to) {
    // A segment with an end inside the box counts, which also covers one lying wholly inside;
    // otherwise it counts only if it meets one of the four edges within both lengths.
    if (box.contains(from) || box.contains(to)) return true;
    const QLineF segment(from, to);
    const QLineF edges[] = {{box.topLeft(), box.topRight()},
                            {box.topRight(), box.bottomRight()},
                            {box.bottomRight(), box.bottomLeft()},
                            {box.bottomLeft(), box.topLeft()}};
    return std::ranges::any_of(
        edges, [&](const QLineF& edge) { return segment.intersects(edge, nullptr) == QLineF::BoundedIntersection; });
}

// Whether a line or rule of the chart runs through the box.
bool crossesMarks(const QRectF& box, const Mapping& map, const Model::Display& display) {
    // Only lines and rules count here; bands and dots may lie under a label.
    for (const auto& mark : display.marks) {
        if (const auto* line = std::get_if<Model::Line>(&mark)) {
            for (std::size_t i = 1; i < line->points.size(); ++i) {
                if (segmentCrosses(box, map.point(line->points[i - 1]), map.point(line->points[i]))) return true;
            }
        } else if (const auto* rule = std::get_if<Model::Rule>(&mark)) {
            const double at = rule->vertical ? map.x(rule->at) : map.y(rule->at);
            // A vertical rule counts when its x falls within the box's width, and a horizontal one
            // when its y falls within the box's height, since each rule spans the whole plot.
            if (rule->vertical ? at >= box.left() && at <= box.right() : at >= box.top() && at <= box.bottom())
                return true;
        }
    }
    return false;
}

}  // namespace

std::vector<SignalPlot::Placed> SignalPlot::placeAnnotations(const QRect& bounds, const Model::Display& display,
                                                             const QFont& font) {
    // This uses the same plotArea and Mapping as paint, so the boxes line up with the marks as
    // drawn.
    const QRectF plot = plotArea(bounds, QFontMetrics(font));
    const Mapping map(plot);
    const QFontMetricsF metrics(captionFont(font));
    std::vector<Placed> placed;
    for (const auto& note : display.annotations) {
        const double width = metrics.horizontalAdvance(qtText(note.text)) + 1;
        const double y = map.y(note.y);
        // Worked example of the clamp below: a label above a rule at y = 10, with 12 px text and
        // the plot's top at 4, would start at −3 and is moved down to 4.
        const auto box = [&](bool above, bool leading) {
            // One point off the rule, kept inside the plot so a level near an edge stays named.
            const double top =
                std::clamp(above ? y - 1 - metrics.height() : y + 1, plot.top(), plot.bottom() - metrics.height());
            // A leading box starts 2 px in from the plot's left edge; otherwise it ends 2 px in
            // from the right edge.
            return QRectF(leading ? plot.left() + 2 : plot.right() - 2 - width, top, width, metrics.height());
        };
        // Its own place first, then the rule's other side, then the other end.
        const QRectF candidates[] = {box(note.above, note.leading), box(!note.above, note.leading),
                                     box(note.above, !note.leading), box(!note.above, !note.leading)};
        // The first candidate that crosses no line or rule and overlaps no box already placed
        // wins. Earlier annotations are placed first and so keep their preferred places.
        const auto free = std::ranges::find_if(candidates, [&](const QRectF& candidate) {
            return !crossesMarks(candidate, map, display) &&
                   std::ranges::none_of(placed, [&](const Placed& p) { return p.box.intersects(candidate); });
        });
        // Where every place is crossed, the label covers what runs under it.
        placed.push_back(free != std::end(candidates) ? Placed{*free, false} : Placed{candidates[0], true});
    }
    // One Placed per annotation, in the same order, which paintAnnotations relies on to pair them
    // by index.
    return placed;
}

namespace {

void paintAnnotations(QPainter& painter, const QRect& bounds, const Model::Display& display, const QPalette& palette,
                      const QFont& font) {
    painter.setFont(captionFont(font));
    // Placed with the same bounds and font as the plot, so the boxes match the drawn marks.
    const auto placed = SignalPlot::placeAnnotations(bounds, display, font);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto& note = display.annotations[i];
        if (placed[i].covers) {
            QColor backdrop = palette.color(QPalette::Window);
            // A nearly opaque patch of the window colour keeps a covering label readable over the
            // marks beneath it.
            backdrop.setAlphaF(0.85F);
            painter.fillRect(placed[i].box, backdrop);
        }
        painter.setPen(chartColour(note.colour, palette));
        painter.drawText(placed[i].box, Qt::AlignLeft | Qt::AlignTop, qtText(note.text));
    }
}

}  // namespace

SignalPlot::SignalPlot(QWidget* parent) : QWidget(parent) {
    // The height is fixed at chartHeight, and the width grows with the layout from 240 px up.
    setFixedHeight(chartHeight);
    setMinimumWidth(240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SignalPlot::setDisplay(SignalGraphModel::Display display) {
    display_ = std::move(display);
    // The accessible name and description come from the display, so a screen reader gets the same
    // chart that is drawn.
    setAccessibleName(qtText(display_.accessibleLabel));
    setAccessibleDescription(qtText(display_.accessibleValue));
    // update only schedules a repaint; paintEvent then draws the stored display.
    update();
}

QRect SignalPlot::plotArea(const QRect& bounds, const QFontMetrics& metrics) {
    // The plot sits 1 px in at each side and topMargin below the top, and leaves a text height
    // plus labelGap at the bottom for the time labels: with 14 px text the plot ends 17 px above
    // the bottom of the bounds.
    return bounds.adjusted(1, topMargin, -1, -(metrics.height() + labelGap));
}

void SignalPlot::paint(QPainter& painter, const QRect& bounds, const SignalGraphModel::Display& display,
                       const QPalette& palette, const QFont& font) {
    // save and restore leave the caller's painter as it was, since paint is static and can draw
    // into any painter.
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
        // Each label is centred on its grid line but kept within the bounds: one 30 px wide at x =
        // 2 would start at −13, so it starts at the left edge instead.
        const double left = std::clamp(x - width / 2, double(bounds.left()), bounds.right() + 1 - width);
        painter.setPen(chartColour(ChartColour::secondary, palette));
        painter.drawText(QRectF(left, plot.bottom() + labelGap, width + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }

    // The clip is set only after the axis labels, which lie below the plot; from here on, marks
    // and annotations are cut at the plot's edges.
    painter.setClipRect(plot);
    const MarkPainter markPainter{painter, map, plot, palette};
    // Marks paint in list order, so later ones lie over earlier ones, and the annotations come
    // after them so their text is on top.
    for (const auto& mark : display.marks) std::visit(markPainter, mark);
    paintAnnotations(painter, bounds, display, palette, font);
    painter.restore();
}

void SignalPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), display_, palette(), font());
}

}  // namespace Velmorand
