#pragma once

#include <QWidget>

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

    QSize sizeHint() const override { return {420, chartHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SignalGraphModel::Display display_;
};

}  // namespace Velmorand
