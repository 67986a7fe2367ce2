#pragma once

#include <QWidget>
#include <optional>

#include "Velmorand/views/SignalLegend.hpp"

namespace Velmorand {

// The names of the chart's lines, bands and marks under it: the fixed entries and those the
// last two minutes hold, in two columns.
class Legend : public QWidget {
    Q_OBJECT
public:
    explicit Legend(QWidget* parent = nullptr);

    // Rebuilds the entries only when the flags changed.
    void setFlags(const LegendFlags& flags);

    static void paintSwatch(QPainter& painter, const QRectF& frame, const LegendSwatch& swatch,
                            const QPalette& palette);

private:
    std::optional<LegendFlags> flags_;
};

}  // namespace Velmorand
