#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Velmorand/views/SignalGraphModel.hpp"
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

class Legend;
class RecentLocks;
class SignalPlot;

// The live chart of the last two minutes with its legend, caption, the last lock's
// explanation and the recent locks. Redraws once a second while shown, on an uptime timer
// that stops while it is hidden, and at once when the fast-drop rule changes.
class SignalGraph : public QWidget {
    Q_OBJECT
public:
    struct Ports {
        const LockLearning& learning;
        Clock& clock;
        MainLoop& loop;
        std::function<SignalGraphModel::Sources()> sources;
        std::function<std::string(VelmorandCore::Date)> shortTime;  // the last lock's time of day
        std::function<std::string(VelmorandCore::Date)> dateTime;   // a recent lock's date and time
        std::function<bool()> reduceMotion;                         // none: the list moves
    };

    SignalGraph(Ports ports, QWidget* parent = nullptr);
    ~SignalGraph() override;

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Ports ports_;
    SignalPlot* plot_;
    Legend* legend_;
    QLabel* caption_;
    QWidget* lastLock_;
    QLabel* lastLockHeading_;
    QLabel* lastLockReason_;
    QLabel* lastLockHeadsUp_;
    RecentLocks* recentLocks_;
    std::optional<TimerId> timer_;
    ViewRefresh ruleChange_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
