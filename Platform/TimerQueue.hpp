#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "Platform/MainLoop.hpp"

namespace Velmorand {

// The timers of a main loop, kept per clock in deadline order; the backends read their clocks
// and decide when to run them. Deadlines are seconds on the timer's own clock.
class TimerQueue {
public:
    struct Due {
        TimerClock clock;
        VelmorandCore::Seconds deadline;
        std::uint64_t order;  // scheduling order, for equal deadlines
        TimerId id;
        auto operator<=>(const Due& other) const {
            return std::tie(deadline, order) <=> std::tie(other.deadline, other.order);
        }
        bool operator==(const Due& other) const { return id == other.id; }
    };

    // `now` is the clock's reading when the timer is set.
    TimerId add(TimerClock clock, VelmorandCore::Seconds now, VelmorandCore::Seconds delay, Task task);
    TimerId addRepeating(TimerClock clock, VelmorandCore::Seconds now, VelmorandCore::Seconds period, Task task);
    void cancel(TimerId id);

    std::optional<Due> next(TimerClock clock) const;
    // The timers of the clock due at `now`, in the order they run.
    std::vector<Due> dueAt(TimerClock clock, VelmorandCore::Seconds now) const;
    // Runs the timer when it still exists and is due; a repeat is set again first, one period
    // after its deadline or, when that has passed, one period after now.
    void runIfDue(TimerId id, VelmorandCore::Seconds now);

    bool empty() const { return timers_.empty(); }

private:
    struct Timer {
        Due due;
        std::optional<VelmorandCore::Seconds> period;
        std::shared_ptr<Task> task;
    };

    TimerId insert(TimerClock clock, VelmorandCore::Seconds deadline, std::optional<VelmorandCore::Seconds> period,
                   Task task);
    void schedule(Timer& timer, VelmorandCore::Seconds deadline);
    std::set<Due>& ordered(TimerClock clock) { return clock == TimerClock::uptime ? uptime_ : continuous_; }
    const std::set<Due>& ordered(TimerClock clock) const { return clock == TimerClock::uptime ? uptime_ : continuous_; }

    std::map<std::uint64_t, Timer> timers_;
    std::set<Due> uptime_;
    std::set<Due> continuous_;
    std::uint64_t lastId_ = 0;
    std::uint64_t lastOrder_ = 0;
};

}  // namespace Velmorand
