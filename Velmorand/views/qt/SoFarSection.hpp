#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "Velmorand/shell/AppModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// The settings' "Stats" section: what the app has done so far on this computer, over a privacy
// note. Hidden until the first automatic lock is counted.
class SoFarSection : public QWidget {
    Q_OBJECT
public:
    SoFarSection(AppModel& model, MainLoop& loop, QWidget* parent);

private:
    struct RowLabels {
        QLabel* label;
        QLabel* note;
        QLabel* value;
    };
    void refresh();

    AppModel& model_;
    QLabel* header_;
    std::array<RowLabels, 3> rows_{};  // locks, time watched, feedback at most
    QLabel* privacyNote_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
