#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"
#include "VelmorandCore/support/Observable.hpp"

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
    MainLoop& loop_;
    std::optional<TimerId> pending_;
    // Counts the notices, so each one is a change its observers hear. Not an EventSource: this
    // header meets Qt's, whose `emit` macro would break that one's member.
    VelmorandCore::Observable<std::uint64_t> notices_;
};

}  // namespace Velmorand
