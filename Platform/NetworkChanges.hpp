#pragma once

#include <functional>
#include <optional>

#include "Platform/EventSource.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"

namespace Velmorand {

// Turns the changes of one burst into one notice, `NetworkInfo::changeSettleTime` after the
// first of them on the uptime clock, so a flapping link cannot hold its notice back for ever.
class NetworkChangeNotices {
public:
    explicit NetworkChangeNotices(MainLoop& loop) : loop_(loop) {}
    ~NetworkChangeNotices();
    NetworkChangeNotices(const NetworkChangeNotices&) = delete;
    NetworkChangeNotices& operator=(const NetworkChangeNotices&) = delete;

    void changed();
    VelmorandCore::Subscription subscribe(std::function<void()> handler) const;

private:
    struct Notice {};  // what changed is not said

    MainLoop& loop_;
    std::optional<TimerId> pending_;
    EventSource<Notice> notices_;
};

}  // namespace Velmorand
