/*
 * Builds the chart column and refreshes it from the lock learning and the signal sources. refresh
 * gathers inputs at one uptime instant, builds a display from them and hands its parts to the
 * legend, the caption, the last-lock block, the recent locks and, last of all, the plot. Refreshes
 * come on construction, on each show, once a second from a loop timer kept only while visible, and
 * when the fast-drop state changes while visible.
 */
#include "Velmorand/views/qt/SignalGraph.hpp"

#include <QVBoxLayout>

#include "Velmorand/link/LockLearning.hpp"
#include "Velmorand/views/qt/Legend.hpp"
#include "Velmorand/views/qt/RecentLocks.hpp"
#include "Velmorand/views/qt/SectionStyle.hpp"
#include "Velmorand/views/qt/SignalPlot.hpp"
#include "Velmorand/views/qt/ViewText.hpp"

namespace Velmorand {

SignalGraph::SignalGraph(Ports ports, QWidget* parent)
    : QWidget(parent), ports_(std::move(ports)), ruleChange_(ports_.loop, [this] {
          // A hidden graph skips this refresh; showEvent refreshes it anyway when it appears.
          if (isVisible()) refresh();
      }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    plot_ = new SignalPlot(this);
    column->addWidget(plot_);
    legend_ = new Legend(this);
    column->addWidget(legend_);
    caption_ = secondaryLabel("", this);
    column->addWidget(caption_);

    lastLock_ = new QWidget(this);
    auto* lastLock = new QVBoxLayout(lastLock_);
    lastLock->setContentsMargins(0, 4, 0, 0);
    lastLock->setSpacing(2);
    lastLockHeading_ = secondaryLabel("", lastLock_);
    QFont bold = lastLockHeading_->font();
    bold.setWeight(QFont::DemiBold);
    lastLockHeading_->setFont(bold);
    lastLockReason_ = secondaryLabel("", lastLock_);
    lastLockHeadsUp_ = secondaryLabel("", lastLock_);
    lastLock->addWidget(lastLockHeading_);
    lastLock->addWidget(lastLockReason_);
    lastLock->addWidget(lastLockHeadsUp_);
    column->addWidget(lastLock_);

    recentLocks_ = new RecentLocks(ports_.dateTime, ports_.reduceMotion, this);
    column->addWidget(recentLocks_);

    ruleChange_.watch(ports_.learning.fastDropState());
    refresh();
}

SignalGraph::~SignalGraph() {
    // Cancels a timer that is still live, so the loop does not call refresh on a destroyed widget.
    if (timer_) ports_.loop.cancel(*timer_);
}

void SignalGraph::refresh() {
    // A single reading of uptime goes to both gather and build, so the inputs and the display
    // agree on what now is.
    const auto now = ports_.clock.uptime();
    const auto inputs = SignalGraphModel::gather(ports_.learning, ports_.sources(), now, ports_.clock.wall());
    auto display = SignalGraphModel::build(inputs, now, ports_.shortTime);
    legend_->setFlags(display.legend);
    caption_->setText(qtText(display.caption));
    lastLock_->setVisible(display.lastLock.has_value());
    if (display.lastLock) {
        lastLockHeading_->setText(qtText(display.lastLock->heading));
        lastLockReason_->setText(qtText(display.lastLock->reason));
        lastLockHeadsUp_->setVisible(display.lastLock->headsUp.has_value());
        lastLockHeadsUp_->setText(qtText(display.lastLock->headsUp.value_or("")));
    }
    recentLocks_->setLocks(display.recentLocks);
    // The display is moved into the plot last, because the lines before it still read from it.
    plot_->setDisplay(std::move(display));
}

void SignalGraph::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    // Refreshing before the timer starts shows current data at once, and the check keeps repeated
    // shows to one timer.
    if (!timer_) {
        timer_ =
            ports_.loop.every(TimerClock::uptime, VelmorandCore::Seconds(1), lifetime_.guard([this] { refresh(); }));
    }
}

void SignalGraph::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timer_) ports_.loop.cancel(*timer_);
    timer_.reset();
}

}  // namespace Velmorand
