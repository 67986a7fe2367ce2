#pragma once

#include <QRectF>
#include <QWidget>
#include <vector>

#include "Velmorand/views/SignalGraphModel.hpp"

namespace Velmorand {

// The chart itself: paints a display list with the levels, bands and marks clipped to the
// plot, a grid line and label under each time mark, and no vertical axis.
class SignalPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 150;

    explicit SignalPlot(QWidget* parent = nullptr);

    void setDisplay(SignalGraphModel::Display display);

    // The plot inside the chart's bounds: the room left over the axis labels.
    static QRect plotArea(const QRect& bounds, const QFontMetrics& metrics);
    static void paint(QPainter& painter, const QRect& bounds, const SignalGraphModel::Display& display,
                      const QPalette& palette, const QFont& font);

    // Where each annotation's text goes: beside its rule where no line or rule of the chart
    // and no other annotation runs through it, else in its own place over what runs there.
    struct Placed {
        QRectF box;
        bool covers = false;  // nothing was free: drawn on the window's colour
    };
    static std::vector<Placed> placeAnnotations(const QRect& bounds, const SignalGraphModel::Display& display,
                                                const QFont& font);

    QSize sizeHint() const override { return {420, chartHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SignalGraphModel::Display display_;
};

}  // namespace Velmorand
