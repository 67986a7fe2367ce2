#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Platform/MainLoop.hpp"
#include "Velmorand/views/PauseRowModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

// Pauses automatic locking from this computer, or ends a pause whoever started it.
class PauseRow : public QWidget {
    Q_OBJECT
public:
    PauseRow(MainLoop& loop, PauseRowModel model, QWidget* parent = nullptr);

    QPushButton* menuButton() const { return menuButton_; }
    QPushButton* resumeButton() const { return resume_; }
    QString caption() const { return caption_->text(); }

private:
    void refresh();

    PauseRowModel model_;
    QWidget* running_;
    QPushButton* menuButton_;
    QWidget* paused_;
    QLabel* caption_;
    QPushButton* resume_;
    ViewRefresh refresh_;
};

}  // namespace Velmorand
