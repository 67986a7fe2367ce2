#include "Velmorand/views/qt/PauseRow.hpp"

#include <QHBoxLayout>
#include <QMenu>

#include "Velmorand/views/qt/SettingsRows.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

PauseRow::PauseRow(MainLoop& loop, PauseRowModel model, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      running_(new QWidget(this)),
      menuButton_(new QPushButton(running_)),
      paused_(new QWidget(this)),
      caption_(captionLabel("", paused_)),
      resume_(new QPushButton(paused_)),
      refresh_(loop, [this] { refresh(); }) {
    const auto face = model_.face();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(running_);
    layout->addWidget(paused_);

    auto* menuRow = new QHBoxLayout(running_);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->addWidget(plainLabel(face.title, running_), 1);
    // A push button keeps room for its menu's arrow beside the text; a tool button draws the
    // arrow over it.
    menuButton_->setText(buttonTitle(face.prompt));
    menuButton_->setFlat(true);
    auto* menu = new QMenu(menuButton_);
    for (const auto& item : face.items) {
        // The open-ended pause stands apart from the timed ones.
        if (!item.minutes) menu->addSeparator();
        auto* action = menu->addAction(buttonTitle(item.text));
        QObject::connect(action, &QAction::triggered, this, [this, minutes = item.minutes] { model_.choose(minutes); });
    }
    menuButton_->setMenu(menu);
    menuRow->addWidget(menuButton_);

    auto* pausedRow = new QHBoxLayout(paused_);
    pausedRow->setContentsMargins(0, 0, 0, 0);
    pausedRow->setSpacing(8);
    pausedRow->addWidget(caption_, 1);
    resume_->setText(buttonTitle(face.resume));
    pausedRow->addWidget(resume_, 0, Qt::AlignTop);
    QObject::connect(resume_, &QPushButton::clicked, this, [this] { model_.resume(); });

    model_.watch(refresh_);
    refresh();
}

void PauseRow::refresh() {
    const auto face = model_.face();
    running_->setVisible(!face.paused);
    paused_->setVisible(face.paused);
    caption_->setText(qtText(face.caption));
}

}  // namespace Velmorand
