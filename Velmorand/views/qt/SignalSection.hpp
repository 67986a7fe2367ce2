#pragma once

#include <QWidget>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

class SignalGraph;

// The signal chart in the advanced settings, shown only while the phone's link is connected,
// with the levels in force, the idle rule and the weakest signal usual at the computer.
class SignalSection : public QWidget {
    Q_OBJECT
public:
    SignalSection(AppModel& model, QWidget* parent = nullptr);

    SignalGraph* graph() const { return graph_; }

private:
    void refresh();

    AppModel& model_;
    SignalGraph* graph_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
