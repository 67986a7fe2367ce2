#pragma once

#include <QColor>
#include <QPalette>
#include <QPen>

#include "Velmorand/views/ChartStyle.hpp"

namespace Velmorand {

// The one colour table of the signal chart and its legend. The accent and the secondary colour
// come from the palette, so both read on light and dark themes; the others are fixed hues that
// name the levels and events.
QColor chartColour(ChartColour colour, const QPalette& palette, double opacity = 1);

// Dashes are given in points, and QPen counts them in pen widths; flat caps keep the dash
// lengths as given.
QPen chartPen(const ChartStroke& stroke, const QPalette& palette);

}  // namespace Velmorand
