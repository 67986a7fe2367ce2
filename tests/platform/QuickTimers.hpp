#pragma once

#include "Platform/MainLoop.hpp"

namespace Velmorand::test {

// A main loop whose timers run `factor` times sooner, so a backend's real waits (a retry after
// seconds) pass in milliseconds of a test on the real loop.
class QuickTimers final : public MainLoop {
public:
    QuickTimers(MainLoop& loop, double factor) : loop_(loop), factor_(factor) {}

    void post(Task task) override { loop_.post(std::move(task)); }
    TimerId after(TimerClock clock, VelmorandCore::Seconds delay, Task task) override {
        return loop_.after(clock, delay * factor_, std::move(task));
    }
    TimerId every(TimerClock clock, VelmorandCore::Seconds period, Task task) override {
        return loop_.every(clock, period * factor_, std::move(task));
    }
    void cancel(TimerId timer) override { loop_.cancel(timer); }
    void runInBackground(Task work, Task done) override { loop_.runInBackground(std::move(work), std::move(done)); }

private:
    MainLoop& loop_;
    double factor_;
};

}  // namespace Velmorand::test
