#include "Velmorand/views/qt/MissedLockRow.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Velmorand/views/qt/MissedLockNote.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

MissedLockRow::MissedLockRow(AppModel& model, QWidget* parent, DistancePhrase distance)
    : QWidget(parent),
      model_(model),
      distance_(std::move(distance)),
      refresh_(model.ports().loop, [this] { refresh(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttonRow = new QHBoxLayout;
    report_ = new QPushButton(buttonTitle(missedLockReportTitle()), this);
    buttonRow->addWidget(report_);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    note_ = new MissedLockNote(model.learning(), this);
    column->addWidget(note_);
    connect(report_, &QPushButton::clicked, this, [this] { model_.learning().reportMissedLock(); });

    refresh_.watch(model.scanner().link());
    refresh_.watch(model.learning().missedResult());
    refresh_.watch(model.preferences().engine());
    refresh();
}

void MissedLockRow::refresh() {
    const auto& result = model_.learning().missedResult().value();
    const auto shows = missedLockRowShows(model_.scanner().link().value(), result);
    setVisible(shows != MissedLockRowShows::nothing);
    report_->setVisible(shows == MissedLockRowShows::reportButton);
    note_->setVisible(shows == MissedLockRowShows::note);
    if (shows == MissedLockRowShows::note) {
        note_->setTexts(missedLockNote(*result, model_.preferences().engine().value(), distance_));
    }
}

}  // namespace Velmorand
