#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Velmorand/views/AgentInstructionsPresenter.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// How scripts and coding agents pause locking: a heading, an introduction, the block to paste
// into their instruction file (selectable) and its Copy button.
class AgentInstructions : public QWidget {
    Q_OBJECT
public:
    AgentInstructions(MainLoop& loop, Clipboard& clipboard, QWidget* parent);

private:
    void refresh();

    AgentInstructionsPresenter presenter_;
    QPushButton* copy_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
