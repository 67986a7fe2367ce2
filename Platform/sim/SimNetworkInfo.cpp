/*
 * Simulates network lookups and names. A router MAC lookup answers after lookupTime_ on the
 * world's loop, giving the MAC set for the router only when the IP matches and nothing otherwise.
 * Only dotted IPv4 addresses are counted and written to the transcript. Network changes reach
 * subscribers through changes_, and the computer name prefers a given name over the host name.
 */
#include "Platform/sim/SimNetworkInfo.hpp"

#include <utility>

#include "Platform/SystemLog.hpp"
#include "VelmorandCore/reports/NetworkIdentity.hpp"

namespace Velmorand {

namespace {

std::string textOr(const std::optional<std::string>& text, std::string_view none) {
    return text ? *text : std::string(none);
}

}  // namespace

SimNetworkInfo::SimNetworkInfo(SimWorld& world) : world_(world), changes_(world.loop()) {}

void SimNetworkInfo::routerMAC(std::string_view ip, std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> mac;
    // An address that is not dotted IPv4 is still answered, with nothing, after the same delay,
    // but is neither counted nor recorded.
    if (isDottedIPv4(ip)) {
        ++lookups_;
        if (routerIP_ == ip) mac = routerMAC_;
        world_.record("network: read the MAC of " + std::string(ip) + ": " + textOr(mac, "none"));
    }
    world_.loop().after(TimerClock::uptime, lookupTime_, [done = std::move(done), mac = std::move(mac)] { done(mac); });
}

VelmorandCore::Subscription SimNetworkInfo::subscribe(std::function<void()> handler) {
    return changes_.subscribe(std::move(handler));
}

std::optional<std::string> SimNetworkInfo::computerName() const {
    // An empty given name falls back as well: given "" and host "box" gives "box".
    return givenName_ && !givenName_->empty() ? givenName_ : hostName_;
}

void SimNetworkInfo::setRouter(std::optional<std::string> ip, std::optional<std::string> mac) {
    routerIP_ = std::move(ip);
    // The MAC is stored in normalized form, so lookups and the transcript show that form rather
    // than the text as passed in.
    routerMAC_ = mac ? VelmorandCore::NetworkIdentity::normalizedMAC(*mac) : std::nullopt;
    world_.record("network: router " + textOr(routerIP_, "none") + " at " + textOr(routerMAC_, "none"));
}

void SimNetworkInfo::changeNetwork() {
    world_.record("network: changed");
    changes_.changed();
}

void SimNetworkInfo::setComputerName(std::optional<std::string> name) {
    givenName_ = std::move(name);
    world_.record("network: computer name " + oneLine(textOr(givenName_, "none")));
}

void SimNetworkInfo::setHostName(std::optional<std::string> name) {
    hostName_ = std::move(name);
    world_.record("network: host name " + oneLine(textOr(hostName_, "none")));
}

}  // namespace Velmorand
