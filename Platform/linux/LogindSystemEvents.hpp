#pragma once

#include <signal.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/EventSource.hpp"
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
    struct HoldWait {
        TimerId timeout;
        std::vector<Task> then;
    };

    void prepareForSleep(bool starting);
    void prepareForShutdown(bool starting);
    void takeInhibitor(Task then);
    void closeInhibitor();
    void terminate(const std::string& why);
    // Runs `then` once every hold taken so far has ended, or `longestSleepHold` from now.
    void afterHolds(Task then);
    void endHoldWait();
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

    int activeHolds_ = 0;
    std::uint64_t holdRound_ = 0;  // a hold counts only for the wait it was taken before
    std::optional<HoldWait> holdWait_;
    bool terminating_ = false;

    int signalFd_ = -1;
    sigset_t unblockAtEnd_{};
    std::unique_ptr<QSocketNotifier> signalNotifier_;

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted tasks and holds check it
    QObject context_;                                        // D-Bus replies and signals die with it
};

}  // namespace Velmorand
