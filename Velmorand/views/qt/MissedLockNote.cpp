#include "Velmorand/views/qt/MissedLockNote.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

MissedLockNote::MissedLockNote(LockLearning& learning, QWidget* parent) : QWidget(parent), learning_(learning) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    sentence_ = plainLabel("", this);
    sentence_->setForegroundRole(QPalette::PlaceholderText);
    sentence_->setWordWrap(true);
    column->addWidget(sentence_);
    nowLine_ = plainLabel("", this);
    nowLine_->setWordWrap(true);
    column->addWidget(nowLine_);
    auto* buttons = new QHBoxLayout;
    action_ = new QPushButton(this);
    dismiss_ = new QPushButton(this);
    buttons->addWidget(action_);
    buttons->addWidget(dismiss_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(action_, &QPushButton::clicked, this, [this] {
        if (shownAction_ == MissedLockNoteTexts::Action::lockSooner) learning_.applySuggestedLevels();
        if (shownAction_ == MissedLockNoteTexts::Action::undo) learning_.setLevelsBack();
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] { learning_.dismissMissedResult(); });
}

void MissedLockNote::setTexts(const MissedLockNoteTexts& texts) {
    shownAction_ = texts.action;
    sentence_->setText(qtText(texts.sentence));
    nowLine_->setText(qtText(texts.nowLine));
    nowLine_->setVisible(texts.action == MissedLockNoteTexts::Action::undo);
    action_->setText(buttonTitle(texts.actionTitle));
    action_->setVisible(texts.action != MissedLockNoteTexts::Action::none);
    dismiss_->setText(buttonTitle(texts.dismiss));
}

}  // namespace Velmorand
