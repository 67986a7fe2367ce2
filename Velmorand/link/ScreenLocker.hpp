#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/SessionLock.hpp"
#include "Velmorand/link/LockOutcome.hpp"
#include "Velmorand/link/LockSnapshot.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// One lock task's values, from its start to its end.
struct LockRequest {
    using Completion = std::function<void(const LockOutcome&)>;

    std::string text;        // the status line's message, before the outcome's detail
    bool automatic = false;  // an engine decision or its retry: retried, and reported when it takes
    int attempt = 1;
    std::optional<LockSnapshot> snapshot;  // what learning files when an automatic lock takes
    Completion completion;
};

// Runs one lock task at a time on the main loop: reads the password setting, locks the
// screen, and tries an automatic lock that did not take again 5 s later, three attempts in
// all. A caller who asks while a task runs hears that task's outcome. An attempt whose answers
// do not come within `attemptDeadline` fails, so a system that never answers cannot hold up
// every later lock.
class ScreenLocker {
public:
    static constexpr int attempts = 3;
    static constexpr VelmorandCore::Seconds retryWait{5};
    // Two lock methods with their checks of the locked flag take 6 s; the rest is for answers.
    static constexpr VelmorandCore::Seconds attemptDeadline{20};

    // What the locker asks of the one who owns it and tells it, on the main loop.
    class Owner {
    public:
        virtual ~Owner() = default;
        // A pause ends a chain of retries.
        virtual bool lockPaused() const = 0;
        // Every task's end, before its completion and the waiters hear of it.
        virtual void lockFinished(const LockRequest& request, const LockOutcome& outcome) = 0;
        // An automatic lock that took.
        virtual void automaticLockTook(const LockRequest& request) = 0;
        // An automatic lock that found the screen locked, or whose retries ended without a lock.
        virtual void automaticLockEnded() = 0;
    };

    ScreenLocker(SessionLock& session, MainLoop& loop, Owner& owner);
    ~ScreenLocker();
    ScreenLocker(const ScreenLocker&) = delete;
    ScreenLocker& operator=(const ScreenLocker&) = delete;

    // The setting as last read, before each lock and on each refresh; unknown until then.
    const VelmorandCore::Observable<VelmorandCore::ScreenLockSetting>& passwordSetting() const {
        return passwordSetting_;
    }
    // From the start of a task until its outcome has been handed on.
    const VelmorandCore::Observable<bool>& isLocking() const { return isLocking_; }

    // Starts a task, unless one runs: then the completion, if any, waits for that task's outcome.
    void lock(LockRequest request);
    void refreshPasswordSetting();

private:
    void start(LockRequest request);
    void finish(const LockRequest& request, const LockOutcome& outcome);
    void retry(LockRequest failed);

    SessionLock& session_;
    MainLoop& loop_;
    Owner& owner_;
    VelmorandCore::Observable<VelmorandCore::ScreenLockSetting> passwordSetting_{
        VelmorandCore::ScreenLockSetting::unknown()};
    VelmorandCore::Observable<bool> isLocking_{false};
    std::vector<LockRequest::Completion> waiters_;
    std::optional<TimerId> retryTimer_;
    std::optional<TimerId> deadlineTimer_;
    std::uint64_t attempt_ = 0;  // the running attempt's number; answers to an earlier one are late
    Lifetime lifetime_;
};

}  // namespace Velmorand
