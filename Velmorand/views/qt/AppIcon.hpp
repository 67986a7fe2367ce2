#pragma once

#include <QLabel>

namespace Velmorand {

// The app's icon at `size` logical pixels, sharp on a scaled screen; screen readers skip it.
QLabel* appIconLabel(int size, QWidget* parent = nullptr);

}  // namespace Velmorand
