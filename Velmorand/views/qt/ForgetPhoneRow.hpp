#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// The last row of "General": forgets the paired phone once the user confirms it. The form shows
// it only while a phone is paired.
class ForgetPhoneRow : public QWidget {
    Q_OBJECT
public:
    ForgetPhoneRow(AppModel& model, MainLoop& loop, QWidget* parent);

    // The confirmation while it is open: the dialog comes and goes with each click.
    QMessageBox* confirmation() const { return confirmation_; }

private:
    void refresh();
    void confirm();

    AppModel& model_;
    QPushButton* button_;
    QPointer<QMessageBox> confirmation_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
