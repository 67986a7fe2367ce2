#pragma once

#include <QAbstractButton>
#include <QLabel>

namespace Velmorand {

// A caption or explanation: wraps, in the palette's secondary colour (so it reads on dark
// themes), `sizeDelta` points from the base font.
void makeSecondary(QLabel& label, int sizeDelta);

// The link style of a button that is not the main action: flat, no frame, the palette's link colour.
void makeLinkButton(QAbstractButton& button);

}  // namespace Velmorand
