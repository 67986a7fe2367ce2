#include "Velmorand/link/TrustedNetworkController.hpp"

#include <utility>

namespace Velmorand {

using VelmorandCore::NetworkIdentity;
using VelmorandCore::TrustedNetworks;
using VelmorandCore::Uptime;

TrustedNetworkController::~TrustedNetworkController() {
    if (timer_) ports_.loop.cancel(*timer_);
}

void TrustedNetworkController::start() {
    if (timer_) return;
    networkChanges_ = ports_.network.subscribe(lifetime_.guard([this] { handleNetworkChange(); }));
    wakes_ = ports_.system.subscribe(lifetime_.guard([this](SystemEvent event) {
        if (event == SystemEvent::didWake) handleWake();
    }));
    timer_ = ports_.loop.every(TimerClock::uptime, pollInterval, lifetime_.guard([this] { refresh(); }));
    refresh();
}

// A known router is re-read only now and then; the poll otherwise just runs the hold rule.
void TrustedNetworkController::refresh() {
    const auto ip = ports_.network.routerIPv4();
    const Uptime now = ports_.clock.uptime();
    if (ip != lastRouterIP_) {
        current_.set(std::nullopt);
        evaluate();
    } else if (current_.value() && lastReadAt_ && now - *lastReadAt_ < rereadAfter) {
        evaluate();
        return;
    }
    lastRouterIP_ = ip;
    readRouter(ip, now);
}

// A refresh during a lookup voids it: its answer finds no remembered router, and the next
// refresh starts over.
void TrustedNetworkController::readRouter(const std::optional<std::string>& ip, Uptime now) {
    if (reading_) {
        lastRouterIP_.reset();
        return;
    }
    if (!ip) {
        current_.set(std::nullopt);
        evaluate();
        return;
    }
    reading_ = true;
    ports_.network.routerMAC(*ip, lifetime_.guard([this, ip = *ip, now](const std::optional<std::string>& mac) {
        finishRead(ip, now, mac);
    }));
}

void TrustedNetworkController::finishRead(const std::string& ip, Uptime startedAt,
                                          const std::optional<std::string>& mac) {
    reading_ = false;
    if (lastRouterIP_ != ip) return;
    lastReadAt_ = startedAt;
    current_.set(mac ? NetworkIdentity::make(*mac, ip) : std::nullopt);  // none unless it normalises
    evaluate();
}

void TrustedNetworkController::evaluate() {
    const bool holding =
        tracker_.update(current_.value(), ports_.preferences.trustedNetworks().value(), ports_.clock.uptime());
    if (holding == isHolding_.value()) return;
    isHolding_.set(holding);
    const auto& current = current_.value();
    ports_.lock.setNetworkHold(holding, current ? std::optional(current->routerIP()) : std::nullopt);
}

void TrustedNetworkController::trustCurrent() {
    const auto current = current_.value();
    if (!current) return;
    TrustedNetworks networks = ports_.preferences.trustedNetworks().value();
    networks.add(*current, ports_.clock.wall());
    ports_.preferences.setTrustedNetworks(std::move(networks));
    ports_.diagnostics.log("network trusted", {{"router", current->routerIP()}});
    evaluate();
}

void TrustedNetworkController::forget(const VelmorandCore::TrustedNetwork& network) {
    if (const auto identity = NetworkIdentity::make(network.routerMAC(), network.routerIP())) {
        TrustedNetworks networks = ports_.preferences.trustedNetworks().value();
        networks.remove(*identity);
        ports_.preferences.setTrustedNetworks(std::move(networks));
    }
    ports_.diagnostics.log("network forgotten", {{"router", network.routerIP()}});
    evaluate();
}

void TrustedNetworkController::handleNetworkChange() {
    lastReadAt_.reset();  // the MAC address is read again
    refresh();
}

// The hold ends at once after a sleep, even on the same router; it comes back 20 s after the
// next lookup.
void TrustedNetworkController::handleWake() {
    current_.set(std::nullopt);
    lastRouterIP_.reset();
    evaluate();
    refresh();
}

}  // namespace Velmorand
