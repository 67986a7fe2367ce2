#pragma once

#include <QAbstractButton>
#include <QLabel>

namespace Velmorand {

// The link style of a button that is not the main action: flat, no frame, the palette's link colour.
void makeLinkButton(QAbstractButton& button);

}  // namespace Velmorand
