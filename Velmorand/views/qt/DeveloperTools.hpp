#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Platform/Clipboard.hpp"
#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/DeveloperToolsPresenter.hpp"
#include "Velmorand/views/ViewRefresh.hpp"
#include "Velmorand/views/qt/DisclosureRow.hpp"

namespace Velmorand {

// The settings' "Advanced" section: a row that opens onto the signal section, the switch that
// lets other apps pause locking, the instructions for them, the last lock outcome and the two
// test cards. It starts closed each time it is made, and opens and closes on the spring.
class DeveloperTools : public QWidget {
    Q_OBJECT
public:
    struct Ports {
        MainLoop& loop;
        Clipboard& clipboard;
    };
    struct Hooks {
        std::function<void()> showTestCard;                      // a sample heads-up card on this desktop
        std::function<QWidget*(QWidget* parent)> signalSection;  // none: no signal section
    };

    DeveloperTools(AppModel& model, Ports ports, Hooks hooks, QWidget* parent);

    DisclosureRow* advancedRow() const { return disclosure_; }

private:
    void refresh();

    AppModel& model_;
    Hooks hooks_;
    DisclosureRow* disclosure_;
    QWidget* content_;
    QCheckBox* allowExternalPause_;
    QLabel* outcome_;
    QPushButton* testLockCard_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
