/*
 * Keeps each timer by id in a map, and also in one set per clock ordered by deadline and then
 * scheduling order. add and addRepeating both go through insert, which gives a fresh id and places
 * the timer with schedule. A backend reads next or dueAt for its clock, then calls runIfDue for
 * each id it got. runIfDue checks again that the timer exists and is due, because a task run
 * earlier in the same pass may have cancelled or moved it.
 */
#include "Platform/TimerQueue.hpp"

#include <algorithm>
#include <cmath>

namespace Velmorand {

using VelmorandCore::Seconds;

namespace {

// The smallest repeat period, so a zero or negative period cannot make a timer due again at the
// same instant.
constexpr Seconds shortestPeriod{0.001};

// NaN and negative spans count as none.
Seconds atLeast(Seconds span, Seconds floor) { return std::isnan(span.count()) ? floor : std::max(span, floor); }

}  // namespace

TimerId TimerQueue::add(TimerClock clock, Seconds now, Seconds delay, Task task) {
    return insert(clock, now + atLeast(delay, Seconds(0)), std::nullopt, std::move(task));
}

TimerId TimerQueue::addRepeating(TimerClock clock, Seconds now, Seconds period, Task task) {
    const auto span = atLeast(period, shortestPeriod);
    return insert(clock, now + span, span, std::move(task));
}

TimerId TimerQueue::insert(TimerClock clock, Seconds deadline, std::optional<Seconds> period, Task task) {
    const TimerId id{++lastId_};
    auto& timer = timers_[id.value];
    timer.due = {clock, deadline, 0, id};
    timer.period = period;
    timer.task = std::make_shared<Task>(std::move(task));
    schedule(timer, deadline);
    return id;
}

void TimerQueue::schedule(Timer& timer, Seconds deadline) {
    auto& set = ordered(timer.due.clock);
    // The set is ordered by deadline and order, so the entry must leave before those change or it
    // could not be found again. A new timer has order 0, which no set entry has, so this erase
    // does nothing for it.
    set.erase(timer.due);
    timer.due.deadline = deadline;
    timer.due.order = ++lastOrder_;
    set.insert(timer.due);
}

void TimerQueue::cancel(TimerId id) {
    const auto it = timers_.find(id.value);
    if (it == timers_.end()) return;
    ordered(it->second.due.clock).erase(it->second.due);
    timers_.erase(it);
}

std::optional<TimerQueue::Due> TimerQueue::next(TimerClock clock) const {
    const auto& set = ordered(clock);
    if (set.empty()) return std::nullopt;
    return *set.begin();
}

std::vector<TimerQueue::Due> TimerQueue::dueAt(TimerClock clock, Seconds now) const {
    std::vector<Due> due;
    for (const auto& entry : ordered(clock)) {
        if (entry.deadline > now) break;
        due.push_back(entry);
    }
    return due;
}

void TimerQueue::runIfDue(TimerId id, Seconds now) {
    const auto it = timers_.find(id.value);
    if (it == timers_.end() || it->second.due.deadline > now) return;
    auto& timer = it->second;
    const auto task = timer.task;  // stays alive if the task cancels its own timer
    if (timer.period) {
        const auto nextDeadline = timer.due.deadline + *timer.period;
        // Example with period 1 and deadline 5: run at 5.2, the next deadline is 6; run late at
        // 7.5, 6 has passed, so the next is 8.5 and the missed runs are skipped, not run back to
        // back.
        schedule(timer, nextDeadline > now ? nextDeadline : now + *timer.period);
    } else {
        ordered(timer.due.clock).erase(timer.due);
        timers_.erase(it);
    }
    (*task)();
}

}  // namespace Velmorand
