#pragma once

#include <signal.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/EventSource.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/SystemEvents.hpp"
#include "Platform/SystemLog.hpp"

class QSocketNotifier;

namespace Velmorand {

// Power and app events on Linux. A logind "sleep:shutdown" delay inhibitor is held from the
// start, so logind (which waits up to 5 s) lets the will-sleep and will-power-off handlers finish:
// it is closed once every SleepHold has ended, at most `longestSleepHold` later, and taken again
// on the wake, before did wake. SIGTERM, SIGINT and SIGHUP (read through a signalfd) and `quit`
// end the app alike: will terminate, then `exit` once the holds end, at most 3 s later.
class LogindSystemEvents final : public SystemEvents {
public:
    // Blocks the termination signals in the calling thread and in the threads it starts from
    // then on. The app calls it first thing in main, before Qt starts threads of its own: a
    // thread that leaves them unblocked would die of them instead of reporting them.
    static void blockTerminationSignals();

    // `exit` ends the app's loop; it runs once.
    LogindSystemEvents(QDBusConnection system, MainLoop& loop, SystemLog& log, std::function<void()> exit);
    ~LogindSystemEvents() override;
    LogindSystemEvents(const LogindSystemEvents&) = delete;
    LogindSystemEvents& operator=(const LogindSystemEvents&) = delete;

    VelmorandCore::Subscription subscribe(std::function<void(SystemEvent)> handler) override;
    SleepHold holdSleep() override;

    // The shell: the user brought the app forward.
    void becameActive();
    // The app's own quit, as from its menu.
    void quit();

private:
    // Sleep and power-off share one wait; termination has its own, so a wake that ends the
    // first does not end the app while a will-terminate handler still holds.
    enum class WaitFor : std::size_t { power, termination };
    struct HoldWait {
        std::uint64_t serial;
        std::set<std::uint64_t> holds;  // those it waits for that have not ended
        TimerId timeout;
        std::vector<Task> then;
    };

    void prepareForSleep(bool starting);
    void prepareForShutdown(bool starting);
    void takeInhibitor(Task then);
    void closeInhibitor();
    void terminate(const std::string& why);
    // Runs `then` once every hold taken since the last wait began, and those the other wait
    // still waits for, have ended, or `longestSleepHold` from now.
    void afterHolds(WaitFor which, Task then);
    void endHoldWait(WaitFor which);
    void holdEnded(std::uint64_t hold);
    std::optional<HoldWait>& wait(WaitFor which) { return waits_[static_cast<std::size_t>(which)]; }
    void readSignals();
    void post(Task task);

    QDBusConnection system_;
    MainLoop& loop_;
    SystemLog& log_;
    std::function<void()> exit_;
    EventSource<SystemEvent> events_;

    QDBusUnixFileDescriptor inhibitor_;
    bool inhibitorWanted_ = false;
    bool takingInhibitor_ = false;
    std::vector<Task> afterTaking_;

    std::uint64_t lastHold_ = 0;
    std::uint64_t lastWait_ = 0;
    std::set<std::uint64_t> unclaimedHolds_;  // taken since the last wait began
    std::array<std::optional<HoldWait>, 2> waits_;
    bool terminating_ = false;

    int signalFd_ = -1;
    sigset_t unblockAtEnd_{};
    std::unique_ptr<QSocketNotifier> signalNotifier_;

    QObject context_;    // D-Bus replies and signals die with it
    Lifetime lifetime_;  // posted tasks and holds check it
};

}  // namespace Velmorand
