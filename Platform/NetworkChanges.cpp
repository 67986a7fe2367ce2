/*
 * The first change arms an uptime timer, and changes while it waits add nothing. When the timer
 * fires it clears itself, then emits one notice.
 */
#include "Platform/NetworkChanges.hpp"

#include <utility>

namespace Velmorand {

NetworkChangeNotices::~NetworkChangeNotices() {
    // The timer's task captures `this`.
    if (pending_) loop_.cancel(*pending_);
}

void NetworkChangeNotices::changed() {
    if (pending_) return;
    pending_ = loop_.after(TimerClock::uptime, NetworkInfo::changeSettleTime, [this] {
        pending_.reset();
        notices_.emit({});
    });
}

VelmorandCore::Subscription NetworkChangeNotices::subscribe(std::function<void()> handler) const {
    return notices_.subscribe([handler = std::move(handler)](Notice) { handler(); });
}

}  // namespace Velmorand
