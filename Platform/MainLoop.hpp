#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

using Task = std::function<void()>;

// Which clock a timer follows: an uptime timer stands still while the computer sleeps; a
// continuous one keeps counting and, when it fell due in sleep, runs right after the wake.
enum class TimerClock { uptime, continuous };

struct TimerId {
    std::uint64_t value = 0;
    bool operator==(const TimerId&) const = default;
};

// The one thread everything runs on. Every task runs on a later turn of the loop, never inside
// the call that handed it over. Timers with equal deadlines run in the order they were set.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    virtual void post(Task task) = 0;
    // Once, `delay` from now on the clock; a negative delay counts as none.
    virtual TimerId after(TimerClock clock, VelmorandCore::Seconds delay, Task task) = 0;
    // Every period; a repeat that fell overdue (a busy loop, a sleep) runs once, then one
    // period later. Periods below a millisecond count as a millisecond.
    virtual TimerId every(TimerClock clock, VelmorandCore::Seconds period, Task task) = 0;
    // The timer never runs again, even when it is already due on this turn. Unknown and
    // finished timers are ignored.
    virtual void cancel(TimerId timer) = 0;
    // Runs the work off the main thread, then `done` on the loop.
    virtual void runInBackground(Task work, Task done) = 0;
};

// Background work with a result, handed to `done` on the loop.
template <class Work, class Done>
void runInBackground(MainLoop& loop, Work work, Done done) {
    using Value = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Value>>();
    loop.runInBackground([result, work = std::move(work)]() mutable { result->emplace(work()); },
                         [result, done = std::move(done)]() mutable { done(std::move(**result)); });
}

}  // namespace Velmorand

template <>
struct VelmorandCore::EnumTable<Velmorand::TimerClock> {
    static constexpr TextCase<Velmorand::TimerClock> cases[] = {
        {Velmorand::TimerClock::uptime, "uptime"},
        {Velmorand::TimerClock::continuous, "continuous"},
    };
};
