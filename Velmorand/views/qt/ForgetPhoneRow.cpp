/*
 * Keeps a "forget phone" button titled from the paired phone's name and asks for confirmation
 * before calling the scanner's forget. The ViewRefresh watches the phone name and calls refresh,
 * which retitles both the button and any open dialog. confirm builds a window-modal dialog and
 * acts only when its destructive button closes it.
 */
#include "Velmorand/views/qt/ForgetPhoneRow.hpp"

#include <QHBoxLayout>

#include "Velmorand/views/ForgetPhoneRowPresenter.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

ForgetPhoneRow::ForgetPhoneRow(AppModel& model, MainLoop& loop, QWidget* parent)
    : QWidget(parent), model_(model), refresh_(loop, [this] { refresh(); }) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(this);
    connect(button_, &QPushButton::clicked, this, [this] { confirm(); });
    layout->addWidget(button_);
    layout->addStretch();
    refresh_.watch(model_.scanner().phoneName());
    // Fills the texts at once, without waiting for the name to change.
    refresh();
}

void ForgetPhoneRow::refresh() {
    const auto texts = ForgetPhoneRowPresenter::texts(model_.scanner().phoneName().value());
    button_->setText(buttonTitle(texts.button));
    // confirmation_ is a QPointer, so it turns null once the dialog deletes itself on close.
    if (confirmation_) confirmation_->setText(qtText(texts.dialogTitle));
}

void ForgetPhoneRow::confirm() {
    // A second click while the dialog is open does not stack another one.
    if (confirmation_) return;
    const auto texts = ForgetPhoneRowPresenter::texts(model_.scanner().phoneName().value());
    auto* dialog = new QMessageBox(this);
    // The dialog is deleted on close, which is also what clears confirmation_.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(qtText(texts.dialogTitle));
    dialog->setInformativeText(qtText(texts.message));
    QPushButton* forget = dialog->addButton(buttonTitle(texts.confirm), QMessageBox::DestructiveRole);
    // Cancel is the default button, so Enter does not forget the phone.
    dialog->setDefaultButton(dialog->addButton(buttonTitle(texts.cancel), QMessageBox::RejectRole));
    // Whichever way the dialog closes; only its destructive button forgets.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, forget] {
        if (dialog->clickedButton() == forget) model_.scanner().forget();
    });
    confirmation_ = dialog;
    // open() shows the dialog window-modal and returns at once; the answer arrives through
    // finished.
    dialog->open();
}

}  // namespace Velmorand
