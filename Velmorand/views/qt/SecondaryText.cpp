#include "Velmorand/views/qt/SecondaryText.hpp"

#include <QAbstractButton>
#include <QPushButton>

namespace Velmorand {

void makeLinkButton(QAbstractButton& button) {
    if (auto* push = qobject_cast<QPushButton*>(&button)) push->setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    button.setForegroundRole(QPalette::Link);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button.setPalette(palette);
}

}  // namespace Velmorand
