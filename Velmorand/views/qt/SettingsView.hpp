#pragma once

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/SettingsFormModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/LockDistanceCard.hpp"
#include "Velmorand/views/qt/PauseRow.hpp"
#include "Velmorand/views/qt/PhoneStatusLine.hpp"
#include "Velmorand/views/qt/SectionPlace.hpp"
#include "Velmorand/views/qt/SettingsRows.hpp"
#include "Velmorand/views/qt/TrustedNetworkRow.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Everything the user can see and change: a small gate back to setup until setup is finished,
// then one scrolling page of grouped sections. It keeps no settings of its own; its one own
// state is the question before the tray icon is hidden.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // Makes a section's widget under `parent`; an empty factory leaves its place empty.
    using SectionFactory = std::function<QWidget*(QWidget* parent)>;

    // The sections that live in files of their own, in the places the page gives them.
    struct Sections {
        SectionFactory needsYou;        // at the top; shows itself only when a warning applies
        SectionFactory missedLock;      // the last row of the lock distance group
        SectionFactory soFar;           // while a phone is paired
        SectionFactory problemReport;   // in General
        SectionFactory forgetPhone;     // in General, while a phone is paired
        SectionFactory developerTools;  // while a phone is paired
        SectionFactory updates;         // always, before Quit
    };

    struct Actions {
        std::function<void()> showSetupWindow;
        std::function<void()> quit;  // none: the application quits
        Sections sections;
        std::function<bool()> systemTrayAvailable;  // none: Qt's answer
    };

    static constexpr int formWidth = 420;
    static constexpr int formHeight = 720;

    SettingsView(AppModel& app, const VelmorandCore::Observable<bool>& setupFinished, Actions actions,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    bool showsGate() const { return stack_->currentWidget() == gate_; }
    QPushButton* continueButton() const { return continue_; }
    QPushButton* pairButton() const { return pair_; }
    SwitchRow* menuBarIconSwitch() const { return menuBarIcon_; }
    QMessageBox* hideIconQuestion() const { return hideIconQuestion_; }
    QString phoneHeader() const;
    // Null while no phone is paired.
    LockDistanceCard* lockDistanceCard() const { return card_.get(); }
    QScrollArea* scrollArea() const { return scroll_; }

    // The form's size once setup is finished, the gate's before.
    QSize sizeHint() const override;

public Q_SLOTS:
    // One of the app's windows became the active window.
    void becameActive();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGate();
    void buildForm();
    QWidget* section(const SectionFactory& factory, QWidget* parent);
    // A section that the page shows only while a phone is paired.
    SectionPlace* placedSection(const SectionFactory& factory, QWidget* parent);
    void refresh();
    void showPage();
    void askBeforeHidingIcon();
    void quit();

    AppModel& app_;
    const VelmorandCore::Observable<bool>& setupFinished_;
    Actions actions_;
    SettingsFormModel model_;

    QStackedWidget* stack_;
    QWidget* gate_ = nullptr;
    QPushButton* continue_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    SettingsGroup* phone_ = nullptr;
    PhoneStatusLine* status_ = nullptr;
    QPushButton* pair_ = nullptr;
    SettingsGroup* lockDistance_ = nullptr;
    QWidget* headsUp_ = nullptr;
    SwitchRow* lockNotice_ = nullptr;
    QWidget* pauseAndNetwork_ = nullptr;
    SectionPlace* soFar_ = nullptr;
    SwitchRow* startAtLogin_ = nullptr;
    SwitchRow* menuBarIcon_ = nullptr;
    SectionPlace* forgetPhone_ = nullptr;
    SectionPlace* developerTools_ = nullptr;
    QMessageBox* hideIconQuestion_ = nullptr;
    std::unique_ptr<LockDistanceCard> card_;  // made anew each time the lock controls appear
    ViewRefresh refresh_;
};

}  // namespace Velmorand
