#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "Platform/DesktopSettings.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/NeedsYouSectionPresenter.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// The first section of the settings: the problems only the user can fix, each an orange
// warning with the button that starts the fix. Hidden while there is none.
class NeedsYouSection : public QWidget {
    Q_OBJECT
public:
    struct Ports {
        MainLoop& loop;
        DesktopSettings& desktop;
    };
    struct Environment {
        bool gnome = false;  // the desktop names its settings as GNOME does
    };

    NeedsYouSection(AppModel& model, Ports ports, Environment environment, QWidget* parent);

private:
    struct Slot {
        QWidget* box;
        QLabel* text;
        QPushButton* button;
        NeedsYouSectionPresenter::Fix fix;
    };
    void refresh();
    void fix(NeedsYouSectionPresenter::Fix fix);

    AppModel& model_;
    Ports ports_;
    Environment environment_;
    std::array<Slot, 3> slots_{};  // one per kind of warning at most
    ViewRefresh refresh_;
};

}  // namespace Velmorand
