#pragma once

#include <QWidget>

#include "Velmorand/views/SetupPage.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace Velmorand {

class SetupIconView;
class SetupStatusMark;

// One page of first-run setup, built once and refilled from each `SetupPage`: the app's icon
// with its badge, heading, explanation, the page's controls, and a footer to start over or quit.
// It only shows and forwards; Return presses the page's button.
class SetupPageWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;
    static constexpr int height = 420;

    explicit SetupPageWidget(QWidget* parent = nullptr);

    void showPage(const SetupPage& page);
    void setStartAtLogin(bool on);

Q_SIGNALS:
    void actionRequested(Velmorand::SetupAction action);
    void phoneAppLinkRequested();
    void startAtLoginToggled(bool on);
    void startOverRequested();
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    SetupIconView* icon_;
    QLabel* title_;
    QLabel* text_;
    QWidget* status_;
    SetupStatusMark* statusMark_;
    QLabel* statusText_;
    QLabel* hint_;
    QPushButton* phoneAppLink_;
    QCheckBox* startAtLogin_;
    QPushButton* button_;
    QPushButton* startOver_;
    QPushButton* quit_ = nullptr;
    SetupAction action_ = SetupAction::allowBluetooth;
};

}  // namespace Velmorand
