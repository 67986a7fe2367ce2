#pragma once

#include <QObject>
#include <QThreadPool>
#include <memory>

#include "Platform/MainLoop.hpp"
#include "Platform/TimerQueue.hpp"

class QSocketNotifier;

namespace Velmorand {

// The main loop on Qt's event loop of the thread that creates it (a QCoreApplication must
// exist). Timers sit on one absolute timerfd per clock: CLOCK_MONOTONIC for uptime timers and
// CLOCK_BOOTTIME for continuous ones, which therefore fire right after a resume. Background
// work runs on a thread pool whose threads are waited for when the loop goes away.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(Task task) override;
    TimerId after(TimerClock clock, VelmorandCore::Seconds delay, Task task) override;
    TimerId every(TimerClock clock, VelmorandCore::Seconds period, Task task) override;
    void cancel(TimerId timer) override;
    void runInBackground(Task work, Task done) override;

private:
    struct ClockTimer {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    static VelmorandCore::Seconds now(TimerClock clock);
    ClockTimer& timerOf(TimerClock clock) { return clock == TimerClock::uptime ? uptime_ : continuous_; }
    void arm(TimerClock clock);
    void fire();

    QObject context_;  // posted tasks die with it
    TimerQueue timers_;
    ClockTimer uptime_;
    ClockTimer continuous_;
    QThreadPool pool_;  // last: destroyed first, so no worker outlives the context
};

}  // namespace Velmorand
