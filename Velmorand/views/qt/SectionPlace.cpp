#include "Velmorand/views/qt/SectionPlace.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace Velmorand {

SectionPlace::SectionPlace(QWidget* section, QWidget* parent) : QWidget(parent), section_(section) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);
    section_->installEventFilter(this);
    apply();
}

void SectionPlace::setOpen(bool open) {
    open_ = open;
    apply();
}

bool SectionPlace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == section_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        apply();
    return false;
}

void SectionPlace::apply() {
    // Before the page is first shown every child counts as hidden; only a section that hid
    // itself says it has nothing to show.
    const bool hidesItself = section_->testAttribute(Qt::WA_WState_ExplicitShowHide) && section_->isHidden();
    setVisible(open_ && !hidesItself);
}

}  // namespace Velmorand
