#include "Velmorand/link/ScreenStateObserver.hpp"

#include <memory>
#include <utility>

namespace Velmorand {

using VelmorandCore::Event;

ScreenStateObserver::ScreenStateObserver(SessionLock& session, SystemEvents& system,
                                         std::function<void(Event)> handler) {
    auto shared = std::make_shared<std::function<void(Event)>>(std::move(handler));
    sessionNotices_ = session.subscribe([shared](SessionNotice notice) {
        (*shared)(notice == SessionNotice::locked ? Event::screenLocked() : Event::screenUnlocked());
    });
    // Power-off, termination and activation belong to others.
    systemEvents_ = system.subscribe([shared](SystemEvent event) {
        if (event == SystemEvent::willSleep) (*shared)(Event::sleep());
        if (event == SystemEvent::didWake) (*shared)(Event::wake());
    });
}

}  // namespace Velmorand
