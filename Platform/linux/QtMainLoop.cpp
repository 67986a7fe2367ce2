/*
 * Runs timers and posted tasks on Qt's event loop. Each clock owns an absolute timerfd, watched by
 * a QSocketNotifier and armed for the earliest deadline held in the shared TimerQueue. When either
 * fd wakes, fire drains both, runs the due timers of both clocks in deadline order and re-arms
 * both. Posted tasks and background completions are queued onto context_, so they run on the
 * loop's thread.
 */
#include "Platform/linux/QtMainLoop.hpp"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "Platform/linux/PosixClock.hpp"

namespace Velmorand {

using VelmorandCore::Seconds;

namespace {

// Uptime maps to CLOCK_MONOTONIC, which stops during suspend; continuous maps to CLOCK_BOOTTIME,
// which keeps counting through it.
clockid_t clockId(TimerClock clock) { return clock == TimerClock::uptime ? CLOCK_MONOTONIC : CLOCK_BOOTTIME; }

// An absolute deadline; zero would disarm the timer, so a passed one becomes the earliest instant.
timespec absoluteDeadline(Seconds deadline) {
    const double seconds = std::max(deadline.count(), 0.0);
    timespec at{};
    at.tv_sec = static_cast<time_t>(std::floor(seconds));
    // Rounding the nanoseconds up keeps the wake-up from landing before the deadline. For example,
    // 2.9999999999 s ceils to 1e9 ns, which the step below carries into 3 s and 0 ns.
    at.tv_nsec = static_cast<long>(std::ceil((seconds - std::floor(seconds)) * 1e9));
    if (at.tv_nsec >= 1'000'000'000) {
        at.tv_sec += 1;
        at.tv_nsec -= 1'000'000'000;
    }
    if (at.tv_sec == 0 && at.tv_nsec == 0) at.tv_nsec = 1;
    return at;
}

}  // namespace

QtMainLoop::QtMainLoop() {
    for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) {
        auto& timer = timerOf(clock);
        timer.fd = timerfd_create(clockId(clock), TFD_NONBLOCK | TFD_CLOEXEC);
        if (timer.fd < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
        timer.notifier = std::make_unique<QSocketNotifier>(timer.fd, QSocketNotifier::Read);
        QObject::connect(timer.notifier.get(), &QSocketNotifier::activated, &context_, [this] { fire(); });
    }
}

QtMainLoop::~QtMainLoop() {
    // Background work is waited for first, because each task posts its completion to context_
    // through this loop.
    pool_.waitForDone();
    for (auto* timer : {&uptime_, &continuous_}) {
        timer->notifier.reset();
        ::close(timer->fd);
    }
}

Seconds QtMainLoop::now(TimerClock clock) { return posix::clockTime(clockId(clock)); }

void QtMainLoop::post(Task task) { QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection); }

TimerId QtMainLoop::after(TimerClock clock, Seconds delay, Task task) {
    const auto id = timers_.add(clock, now(clock), delay, std::move(task));
    arm(clock);
    return id;
}

TimerId QtMainLoop::every(TimerClock clock, Seconds period, Task task) {
    const auto id = timers_.addRepeating(clock, now(clock), period, std::move(task));
    arm(clock);
    return id;
}

void QtMainLoop::cancel(TimerId timer) {
    timers_.cancel(timer);
    // Either clock may have held the cancelled timer, so both clocks are re-armed.
    for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) arm(clock);
}

void QtMainLoop::runInBackground(Task work, Task done) {
    pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // done returns to the loop's thread through context_, while work itself runs on a pool
        // thread.
        QMetaObject::invokeMethod(&context_, std::move(done), Qt::QueuedConnection);
    });
}

void QtMainLoop::arm(TimerClock clock) {
    const auto next = timers_.next(clock);
    itimerspec setting{};  // all zero: disarmed
    if (next) setting.it_value = absoluteDeadline(next->deadline);
    timerfd_settime(timerOf(clock).fd, TFD_TIMER_ABSTIME, &setting, nullptr);
}

void QtMainLoop::fire() {
    std::uint64_t expirations = 0;
    for (const auto* timer : {&uptime_, &continuous_}) {
        // Reading clears each fd's expiration count so its notifier stops reporting it. An fd that
        // has not expired fails the non-blocking read, and that failure is ignored.
        [[maybe_unused]] const auto ignored = ::read(timer->fd, &expirations, sizeof expirations);
    }
    // The due timers of both clocks, the longest overdue first, so that the order across the
    // clocks is the order of their deadlines. Only those due now: one set again from inside a
    // task waits for the next wake-up, so a task that keeps re-arming cannot starve the loop.
    struct Due {
        Seconds overdue;
        std::uint64_t order;
        TimerClock clock;
        TimerId id;
    };
    std::vector<Due> due;
    // Both clocks are read once, so each entry's lateness and its later due check use the same
    // instant.
    const Seconds readings[] = {now(TimerClock::uptime), now(TimerClock::continuous)};
    for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) {
        const auto reading = readings[clock == TimerClock::uptime ? 0 : 1];
        for (const auto& entry : timers_.dueAt(clock, reading)) {
            due.push_back({reading - entry.deadline, entry.order, clock, entry.id});
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        // Timers that are equally late keep the queue's order. For example, two timers both 0.2 s
        // late run in the order TimerQueue listed them.
        return a.overdue != b.overdue ? a.overdue > b.overdue : a.order < b.order;
    });
    for (const auto& entry : due) timers_.runIfDue(entry.id, readings[entry.clock == TimerClock::uptime ? 0 : 1]);
    for (const auto clock : {TimerClock::uptime, TimerClock::continuous}) arm(clock);
}

}  // namespace Velmorand
