#pragma once

#include <functional>

#include "Platform/MainLoop.hpp"
#include "Platform/SessionLock.hpp"
#include "Velmorand/link/LockOutcome.hpp"
#include "VelmorandCore/reports/ScreenLockSetting.hpp"

namespace Velmorand {

// Locks the screen and says whether it worked: reads the password setting, picks display
// sleep or the session lock, then watches the locked flag until it comes up or the watch
// gives up. Keeps no state between calls; every answer comes on a later turn of the loop.
class ScreenLockActions {
public:
    static constexpr VelmorandCore::Seconds pollInterval{0.25};
    static constexpr int mostChecks = 12;

    ScreenLockActions(SessionLock& session, MainLoop& loop) : session_(session), loop_(loop) {}

    bool isScreenLocked() const { return session_.isLocked(); }
    // The status text when it names the setting, else the ask-for-password pair, read one
    // after the other; a part that cannot be read counts as missing.
    void readPasswordSetting(std::function<void(VelmorandCore::ScreenLockSetting)> done);
    void lockScreen(LockMethod method, VelmorandCore::ScreenLockSetting setting, std::function<void(LockOutcome)> done);
    // `displaySleep` or `sessionLock`.
    void performLock(LockMethod method, std::function<void(LockOutcome)> done);

private:
    void poll(LockMethod method, int checksLeft, std::function<void(LockOutcome)> done);

    SessionLock& session_;
    MainLoop& loop_;
};

}  // namespace Velmorand
