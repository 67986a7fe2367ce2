#pragma once

#include <functional>

#include "Platform/SessionLock.hpp"
#include "Platform/SystemEvents.hpp"
#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Turns the session's locked and unlocked notices and the computer's sleep and wake into
// engine events for one handler. Listens from construction until it is destroyed.
class ScreenStateObserver {
public:
    ScreenStateObserver(SessionLock& session, SystemEvents& system, std::function<void(VelmorandCore::Event)> handler);

private:
    VelmorandCore::Subscription sessionNotices_;
    VelmorandCore::Subscription systemEvents_;
};

}  // namespace Velmorand
