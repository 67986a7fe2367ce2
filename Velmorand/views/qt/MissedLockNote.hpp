#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Velmorand/views/MissedLockTexts.hpp"

namespace Velmorand {

// The result of a missed-lock report: why the computer did not lock, and the buttons that
// apply a better lock level, set it back or dismiss the note.
class MissedLockNote : public QWidget {
    Q_OBJECT
public:
    MissedLockNote(LockLearning& learning, QWidget* parent = nullptr);

    void setTexts(const MissedLockNoteTexts& texts);

    QPushButton* actionButton() const { return action_; }
    QPushButton* dismissButton() const { return dismiss_; }

private:
    LockLearning& learning_;
    QLabel* sentence_;
    QLabel* nowLine_;
    QPushButton* action_;
    QPushButton* dismiss_;
    MissedLockNoteTexts::Action shownAction_ = MissedLockNoteTexts::Action::none;
};

}  // namespace Velmorand
