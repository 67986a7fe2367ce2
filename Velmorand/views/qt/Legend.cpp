/*
 * Shows the chart's legend as a two-column grid of swatch-and-label pairs. setFlags rebuilds the
 * grid only when the flags differ from the last ones: it deletes the old entries, then adds one
 * per legendEntries result, filling row by row. Each Swatch widget paints through the static
 * paintSwatch, which draws a swatch shape centred in a frame using chart colours from the palette.
 */
#include "Velmorand/views/qt/Legend.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "Velmorand/views/qt/ChartColours.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

namespace {

constexpr int swatchFrame = 20;

class Swatch : public QWidget {
public:
    Swatch(LegendSwatch swatch, QWidget* parent) : QWidget(parent), swatch_(std::move(swatch)) {
        // Every swatch sits in a 20 × 14 frame, whatever its shape.
        setFixedSize(swatchFrame, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Legend::paintSwatch(painter, rect(), swatch_, palette());
    }

private:
    LegendSwatch swatch_;
};

void clear(QLayout* layout) {
    // takeAt(0) until it returns null empties the layout. Spacer items have no widget, and
    // deleting a null widget does nothing.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

Legend::Legend(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // flags_ starts empty, so this first call never equals it and always builds the entries.
    setFlags({});
}

void Legend::setFlags(const LegendFlags& flags) {
    if (flags_ == flags) return;
    flags_ = flags;
    // The layout installed in the constructor is a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(layout());
    clear(grid);
    const auto entries = legendEntries(flags);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* entry = new QWidget(this);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new Swatch(entries[i].swatch, entry));
        auto* label = plainLabel(entries[i].label, entry);
        label->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(label, 1);
        // Entries fill the grid row by row: the fifth entry (i = 4) lands at row 2, column 0.
        grid->addWidget(entry, int(i / 2), int(i % 2));
        entry->show();  // a layout shows a widget added to a shown parent only on a later turn
    }
}

void Legend::paintSwatch(QPainter& painter, const QRectF& frame, const LegendSwatch& swatch, const QPalette& palette) {
    using Shape = LegendSwatch::Shape;
    // save() and restore() leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = chartColour(swatch.stroke.colour, palette, swatch.stroke.opacity);
    const QPointF centre = frame.center();
    const QRectF shape(centre.x() - swatch.width / 2, centre.y() - swatch.height / 2, swatch.width, swatch.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    switch (swatch.shape) {
        case Shape::capsule:
        case Shape::bar: {
            // Half the shorter side rounds the ends fully into a capsule.
            const double radius = std::min(swatch.width, swatch.height) / 2;
            painter.drawRoundedRect(shape, radius, radius);
            break;
        }
        case Shape::dot:
            // The reading's dot is always the secondary colour at half strength.
            painter.setBrush(chartColour(ChartColour::secondary, palette, 0.5));
            painter.drawEllipse(shape);
            break;
        case Shape::line:
            painter.setBrush(Qt::NoBrush);
            painter.setPen(chartPen(swatch.stroke, palette));
            painter.drawLine(QPointF(shape.left(), centre.y()), QPointF(shape.right(), centre.y()));
            break;
        // A band has only slightly rounded corners.
        case Shape::band: painter.drawRoundedRect(shape, 2, 2); break;
    }
    painter.restore();
}

}  // namespace Velmorand
