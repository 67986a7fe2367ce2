#pragma once

#include <QPushButton>

namespace Velmorand {

// Return and Enter anywhere in `view` press `button`, as in a dialog; outside a QDialog Qt's
// own default button does not listen to them.
void makeDefaultButton(QWidget& view, QPushButton& button);

}  // namespace Velmorand
