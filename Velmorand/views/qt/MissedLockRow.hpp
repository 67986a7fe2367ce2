#pragma once

#include <QPushButton>
#include <QWidget>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/MissedLockTexts.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

class MissedLockNote;

// The lock-distance card's row for a walk-away that did not lock: the report button, or the
// report's result once there is one; nothing while the phone's link is down.
class MissedLockRow : public QWidget {
    Q_OBJECT
public:
    // `distance` names a lock level as the lock-distance note does.
    MissedLockRow(AppModel& model, QWidget* parent, DistancePhrase distance);

    QPushButton* reportButton() const { return report_; }
    MissedLockNote* note() const { return note_; }

private:
    void refresh();

    AppModel& model_;
    DistancePhrase distance_;
    QPushButton* report_;
    MissedLockNote* note_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
