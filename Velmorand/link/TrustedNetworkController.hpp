#pragma once

#include <optional>
#include <string>

#include "Platform/Clock.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/NetworkInfo.hpp"
#include "Platform/SystemEvents.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/reports/NetworkIdentity.hpp"
#include "VelmorandCore/reports/NetworkTrustTracker.hpp"
#include "VelmorandCore/reports/TrustedNetworks.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// Finds the router the computer is on, by its MAC address, lets the user trust or forget it,
// and holds automatic locking once the computer has stayed on a trusted router for 20 s.
// Everything runs on the uptime clock, which stands still in sleep.
class TrustedNetworkController {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;

    // The hold rule runs this often; the MAC address is read again after `rereadAfter`.
    static constexpr VelmorandCore::Seconds pollInterval{5};
    static constexpr VelmorandCore::Seconds rereadAfter{30};

    struct Ports {
        Clock& clock;
        MainLoop& loop;
        NetworkInfo& network;
        SystemEvents& system;
        Preferences& preferences;
        LockCoordinator& lock;
        Diagnostics& diagnostics;
    };

    explicit TrustedNetworkController(Ports ports) : ports_(ports) {}
    ~TrustedNetworkController();
    TrustedNetworkController(const TrustedNetworkController&) = delete;
    TrustedNetworkController& operator=(const TrustedNetworkController&) = delete;

    // The router the computer is on, once its MAC address is known.
    const Observable<std::optional<VelmorandCore::NetworkIdentity>>& current() const { return current_; }
    const Observable<bool>& isHolding() const { return isHolding_; }

    // Starts watching the network, the wakes and the poll; once.
    void start();
    // Nothing while no router is known; the hold follows 20 s later.
    void trustCurrent();
    // Ends a hold on that router at once. A stored MAC address that does not normalise
    // matches nothing, but the request is still logged.
    void forget(const VelmorandCore::TrustedNetwork& network);
    // Reads the router's address, and its MAC address when the router changed, none is known
    // or the last read is old.
    void refresh();

private:
    void evaluate();
    void readRouter(const std::optional<std::string>& ip, VelmorandCore::Uptime now);
    void finishRead(const std::string& ip, VelmorandCore::Uptime startedAt, const std::optional<std::string>& mac);
    void handleNetworkChange();
    void handleWake();

    Ports ports_;
    Observable<std::optional<VelmorandCore::NetworkIdentity>> current_;
    Observable<bool> isHolding_{false};
    VelmorandCore::NetworkTrustTracker tracker_;
    std::optional<TimerId> timer_;  // also marks the controller as started
    VelmorandCore::Subscription networkChanges_;
    VelmorandCore::Subscription wakes_;
    std::optional<std::string> lastRouterIP_;          // at the last refresh that went on to a lookup
    std::optional<VelmorandCore::Uptime> lastReadAt_;  // start of the last applied lookup; none: never
    bool reading_ = false;                             // one lookup at a time
    Lifetime lifetime_;
};

}  // namespace Velmorand
