/*
 * Turns logind's PrepareForSleep and PrepareForShutdown signals and the process's SIGTERM, SIGINT
 * and SIGHUP into SystemEvents. Before the system sleeps, powers off or the process exits, it
 * waits for subscribers' work. A delay inhibitor from logind is held while awake. When sleep or
 * shutdown starts, willSleep or willPowerOff is emitted, and the inhibitor is closed once every
 * sleep hold taken by then has ended or a time limit runs out. Termination signals are blocked and
 * read through a signalfd on the loop, and terminating emits willTerminate and calls exit after
 * the same kind of hold wait.
 */
#include "Platform/linux/LogindSystemEvents.hpp"

#include <pthread.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QDBusError>
#include <QSocketNotifier>
#include <cerrno>
#include <utility>

#include "Platform/linux/DBusNames.hpp"
#include "Platform/linux/LogindInhibitor.hpp"

namespace Velmorand {

namespace {

// blockTerminationSignals and the constructor block this same set.
constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : terminationSignals) sigaddset(&set, signal);
    return set;
}

// QtDBus delivers signals to slots only.
class LogindSignals final : public QObject {
    Q_OBJECT
public:
    // Parented to context_, so Qt deletes the receiver together with it.
    LogindSignals(QObject* parent, std::function<void(bool)> sleep, std::function<void(bool)> shutdown)
        : QObject(parent), sleep_(std::move(sleep)), shutdown_(std::move(shutdown)) {}

public Q_SLOTS:
    void prepareForSleep(bool starting) { sleep_(starting); }
    void prepareForShutdown(bool starting) { shutdown_(starting); }

private:
    std::function<void(bool)> sleep_;
    std::function<void(bool)> shutdown_;
};

}  // namespace

// signalfd reads only blocked signals. Threads started after this call inherit the mask, so the
// signals cannot be delivered to one of them instead.
void LogindSystemEvents::blockTerminationSignals() {
    const auto set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

LogindSystemEvents::LogindSystemEvents(QDBusConnection system, MainLoop& loop, SystemLog& log,
                                       std::function<void()> exit)
    : system_(std::move(system)), loop_(loop), log_(log), exit_(std::move(exit)) {
    // Listening first: logind announces no sleep it did not know we would wait for, but a
    // sleep that starts while the inhibitor is asked for must not be missed.
    auto* receiver = new LogindSignals(
        &context_, [this](bool starting) { prepareForSleep(starting); },
        [this](bool starting) { prepareForShutdown(starting); });
    // Both connections must succeed. A failure is only logged, and the inhibitor is asked for
    // regardless.
    const bool listening =
        system_.connect(logind::service, logind::managerPath, logind::managerInterface,
                        QStringLiteral("PrepareForSleep"), receiver, SLOT(prepareForSleep(bool))) &&
        system_.connect(logind::service, logind::managerPath, logind::managerInterface,
                        QStringLiteral("PrepareForShutdown"), receiver, SLOT(prepareForShutdown(bool)));
    if (!listening) {
        log_.info(logSubsystem, "power",
                  "Cannot hear logind's sleep and shutdown: " + oneLine(system_.lastError().message().toStdString()));
    }
    // No task is due once the first inhibitor is taken.
    takeInhibitor(nullptr);

    const auto set = terminationSet();
    sigset_t before;
    // before holds the old mask, so unblockAtEnd_ keeps only the signals blocked here. The
    // destructor leaves alone those that were already blocked.
    pthread_sigmask(SIG_BLOCK, &set, &before);
    sigemptyset(&unblockAtEnd_);
    for (const int signal : terminationSignals) {
        if (!sigismember(&before, signal)) sigaddset(&unblockAtEnd_, signal);
    }
    // Nonblocking so that readSignals can drain until read comes up short.
    signalFd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0) {
        log_.info(logSubsystem, "power", std::string("Cannot watch for termination signals: ") + strerror(errno));
        return;
    }
    // The notifier fires on the loop whenever a signal is pending; its slot is tied to context_.
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalFd_, QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, &context_, [this] { readSignals(); });
}

LogindSystemEvents::~LogindSystemEvents() {
    // Pending hold-wait timers are cancelled so none fires after destruction.
    for (const auto& wait : waits_) {
        if (wait) loop_.cancel(wait->timeout);
    }
    signalNotifier_.reset();
    if (signalFd_ >= 0) {
        // Taken as read, so unblocking them below does not end the process.
        signalfd_siginfo info{};
        while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        ::close(signalFd_);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblockAtEnd_, nullptr);
}

VelmorandCore::Subscription LogindSystemEvents::subscribe(std::function<void(SystemEvent)> handler) {
    return events_.subscribe(std::move(handler));
}

SleepHold LogindSystemEvents::holdSleep() {
    // Hold numbers only rise, so a released hold never clashes with a newer one. A new hold starts
    // unclaimed until afterHolds moves it into a wait.
    const auto hold = ++lastHold_;
    unclaimedHolds_.insert(hold);
    // Releasing the SleepHold calls holdEnded, unless this object is gone.
    return SleepHold(lifetime_.guard([this, hold] { holdEnded(hold); }));
}

void LogindSystemEvents::holdEnded(std::uint64_t hold) {
    unclaimedHolds_.erase(hold);
    for (const auto which : {WaitFor::power, WaitFor::termination}) {
        auto& waiting = wait(which);
        // Skips a wait that does not hold this number or still has others.
        if (!waiting || waiting->holds.erase(hold) == 0 || !waiting->holds.empty()) continue;
        // Not inside the holder's release call.
        post([this, which, serial = waiting->serial] {
            const auto& still = wait(which);
            // The serial check drops the task if that wait already ended and another one started
            // before the post ran.
            if (still && still->serial == serial && still->holds.empty()) endHoldWait(which);
        });
    }
}

void LogindSystemEvents::becameActive() {
    // Posted, so subscribers never hear it inside the caller's call.
    post([this] { events_.emit(SystemEvent::becameActive); });
}

void LogindSystemEvents::quit() { terminate("asked to quit"); }

void LogindSystemEvents::prepareForSleep(bool starting) {
    if (starting) {
        // Emitted before the hold wait starts, so holds that subscribers take during emit are
        // still unclaimed and get counted.
        events_.emit(SystemEvent::willSleep);
        afterHolds(WaitFor::power, [this] { closeInhibitor(); });
        return;
    }
    endHoldWait(WaitFor::power);  // the wake ends what an aborted sleep still waited for
    // didWake comes only once a new inhibitor is held or logind has refused one, so the next sleep
    // is covered first.
    takeInhibitor([this] { events_.emit(SystemEvent::didWake); });
}

void LogindSystemEvents::prepareForShutdown(bool starting) {
    if (starting) {
        events_.emit(SystemEvent::willPowerOff);
        afterHolds(WaitFor::power, [this] { closeInhibitor(); });
        return;
    }
    // The shutdown was called off.
    endHoldWait(WaitFor::power);
    takeInhibitor(nullptr);
}

void LogindSystemEvents::takeInhibitor(Task then) {
    // inhibitorWanted_ lets a reply that arrives after closeInhibitor drop its descriptor.
    inhibitorWanted_ = true;
    if (inhibitor_.isValid()) {
        if (then) then();
        return;
    }
    if (then) afterTaking_.push_back(std::move(then));
    // Only one Inhibit call runs at a time; later callers just queue their tasks.
    if (takingInhibitor_) return;
    takingInhibitor_ = true;
    const LogindInhibitRequest request{"sleep:shutdown", "Velmorand",
                                       "Velmorand tells your phone before the computer sleeps or shuts down", "delay"};
    takeLogindInhibitor(system_, request, context_, [this](LogindInhibitor answer) {
        takingInhibitor_ = false;
        if (!answer.taken()) {
            log_.info(logSubsystem, "power", "logind will not wait for us before sleep and shutdown: " + answer.error);
        } else if (inhibitorWanted_) {
            inhibitor_ = std::move(answer.fd);
        }  // else a sleep began meanwhile: the descriptor closes as the answer goes
        // The queued tasks run whether or not the inhibitor was taken.
        for (auto& task : std::exchange(afterTaking_, {})) task();
    });
}

void LogindSystemEvents::closeInhibitor() {
    inhibitorWanted_ = false;
    inhibitor_ = QDBusUnixFileDescriptor();
}

void LogindSystemEvents::terminate(const std::string& why) {
    // Only the first reason counts; later signals and quit calls are ignored.
    if (terminating_) return;
    terminating_ = true;
    log_.info(logSubsystem, "power", "Quitting: " + why);
    // Posted so that the emit and exit run on the loop, not inside readSignals or quit's caller.
    post([this] {
        events_.emit(SystemEvent::willTerminate);
        afterHolds(WaitFor::termination, [this] { exit_(); });
    });
}

void LogindSystemEvents::afterHolds(WaitFor which, Task then) {
    // Takes every unclaimed hold: those taken since the last wait began belong to this one.
    auto holds = std::exchange(unclaimedHolds_, {});
    // What the other wait still waits for is work under way that this end would cut off too.
    if (const auto& other = wait(which == WaitFor::power ? WaitFor::termination : WaitFor::power)) {
        holds.insert(other->holds.begin(), other->holds.end());
    }
    auto& waiting = wait(which);
    if (!waiting) {
        // With nothing to wait for, then runs at once, inside this call.
        if (holds.empty()) return then();
        // One timeout of longestSleepHold per wait; when it fires, the wait ends with its holds
        // still open.
        const auto timeout = loop_.after(TimerClock::uptime, longestSleepHold, lifetime_.guard([this, which] {
            log_.info(logSubsystem, "power", "Sleep holds ran out");
            endHoldWait(which);
        }));
        // A fresh serial for each wait, which the posted check in holdEnded compares.
        waiting = HoldWait{++lastWait_, {}, timeout, {}};
    }
    // An existing wait gains the new holds and tasks but keeps its first timeout. Example:
    // shutdown starting during a sleep wait adds a second closeInhibitor.
    waiting->holds.merge(holds);
    waiting->then.push_back(std::move(then));
}

void LogindSystemEvents::endHoldWait(WaitFor which) {
    auto& waiting = wait(which);
    if (!waiting) return;
    // Moved out and reset before the tasks run, so a task that starts a new wait finds none in
    // place.
    auto ended = std::move(*waiting);
    waiting.reset();
    loop_.cancel(ended.timeout);
    for (auto& task : ended.then) task();
}

void LogindSystemEvents::readSignals() {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        // sigabbrev_np gives the name without its prefix, for example TERM for SIGTERM. An unknown
        // number gives null and is logged as SIG?.
        const char* name = sigabbrev_np(static_cast<int>(info.ssi_signo));
        terminate(std::string("SIG") + (name ? name : "?"));
    }
}

void LogindSystemEvents::post(Task task) { loop_.post(lifetime_.guard(std::move(task))); }

}  // namespace Velmorand

#include "LogindSystemEvents.moc"
