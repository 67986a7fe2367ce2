#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/EventSource.hpp"
#include "Platform/IdleTime.hpp"
#include "Platform/SessionLock.hpp"
#include "Platform/UrlOpener.hpp"
#include "Platform/sim/SimWorld.hpp"

namespace Velmorand {

// A user session in the simulated world. Asked to lock, it locks `lockDelay` later on the
// continuous clock (never when none); a display sleep locks it too when so scripted. The
// password setting answers as scripted (unscripted parts fail). Each action and each change of
// the flag is a line of the world's transcript. Its timers hold it by reference: it outlives
// every run of its world.
class SimSessionLock final : public SessionLock {
public:
    explicit SimSessionLock(SimWorld& world);

    bool isLocked() const override { return locked_; }
    void readPasswordStatus(std::function<void(Result<std::string>)> done) override;
    void readPasswordValue(PasswordValue which, std::function<void(Result<std::int64_t>)> done) override;
    void sleepDisplay(std::function<void(Failure)> done) override;
    void lockSessionNow(std::function<void(Failure)> done) override;
    VelmorandCore::Subscription subscribe(std::function<void(SessionNotice)> handler) override;

    // Scripts: how the session answers from now on.
    void setPasswordStatus(Result<std::string> answer) { status_ = std::move(answer); }
    void setPasswordValue(PasswordValue which, Result<std::int64_t> answer) {
        values_.insert_or_assign(which, std::move(answer));
    }
    void setLockDelay(std::optional<VelmorandCore::Seconds> delay) { lockDelay_ = delay; }
    void setSessionLockFailure(Failure failure) { lockFailure_ = std::move(failure); }
    // A session whose lock request is taken but never answered, as over a bus that went quiet.
    void setSessionLockUnanswered(bool unanswered) { lockUnanswered_ = unanswered; }
    // How display sleep answers and, when it works, after how long the session locks (never
    // when none).
    void setDisplaySleep(Failure failure, std::optional<VelmorandCore::Seconds> locksAfter) {
        displaySleepFailure_ = std::move(failure);
        displaySleepLocksAfter_ = locksAfter;
    }

    // The user at the keyboard.
    void userLocks() { setLocked(true); }
    void userUnlocks() { setLocked(false); }

    int lockActions() const { return lockActions_; }  // display sleeps and session locks asked for

private:
    static SystemError notScripted();
    void setLocked(bool locked);
    void lockAfter(std::optional<VelmorandCore::Seconds> delay);

    SimWorld& world_;
    bool locked_ = false;
    int lockActions_ = 0;
    Result<std::string> status_ = notScripted();
    std::map<PasswordValue, Result<std::int64_t>> values_;
    std::optional<VelmorandCore::Seconds> lockDelay_ = VelmorandCore::Seconds(0.5);
    Failure lockFailure_;
    bool lockUnanswered_ = false;
    Failure displaySleepFailure_;
    std::optional<VelmorandCore::Seconds> displaySleepLocksAfter_;
    EventSource<SessionNotice> notices_;
};

// Idle time as the test scripts it: the instant of the user's last input on the uptime clock,
// or unknown.
class SimIdleTime final : public IdleTime {
public:
    explicit SimIdleTime(SimWorld& world) : world_(world) {}
    std::optional<VelmorandCore::Seconds> secondsSinceInput() const override;
    void inputAt(VelmorandCore::Uptime instant) { lastInput_ = instant; }
    void inputNow() { lastInput_ = world_.clock().uptime(); }
    void forget() { lastInput_.reset(); }

private:
    SimWorld& world_;
    std::optional<VelmorandCore::Uptime> lastInput_;
};

// Records each URL in the transcript and keeps them for the test, also those it refuses; it
// takes every URL until the test says otherwise.
class SimUrlOpener final : public UrlOpener {
public:
    explicit SimUrlOpener(SimWorld& world) : world_(world) {}
    bool open(std::string_view url) override;
    const std::vector<std::string>& opened() const { return opened_; }
    void setTakesUrls(bool takes) { takes_ = takes; }

private:
    SimWorld& world_;
    std::vector<std::string> opened_;
    bool takes_ = true;
};

}  // namespace Velmorand
