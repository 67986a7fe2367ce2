#include "VelmorandCore/reports/TrustedNetworks.hpp"

#include <algorithm>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

Json TrustedNetwork::toJson() const {
    Json object = Json::object();
    object["routerMAC"] = routerMAC_;
    object["routerIP"] = routerIP_;
    object["addedAt"] = json::date(addedAt_, DateForm::secondsSince2001);
    return object;
}

TrustedNetwork TrustedNetwork::fromJson(const Json& value) {
    return TrustedNetwork(json::readString(value, "routerMAC"), json::readString(value, "routerIP"),
                          json::toDate(json::member(value, "addedAt"), DateForm::secondsSince2001));
}

bool TrustedNetworks::contains(const std::optional<NetworkIdentity>& identity) const {
    return identity &&
           std::ranges::any_of(networks, [&](const auto& n) { return n.routerMAC() == identity->routerMAC(); });
}

void TrustedNetworks::add(const NetworkIdentity& identity, Date addedAt) {
    if (contains(identity)) return;
    networks.emplace_back(identity.routerMAC(), identity.routerIP(), addedAt);
}

void TrustedNetworks::remove(const NetworkIdentity& identity) {
    std::erase_if(networks, [&](const auto& n) { return n.routerMAC() == identity.routerMAC(); });
}

Json TrustedNetworks::toJson() const {
    Json object = Json::object();
    object["networks"] = json::arrayOf(networks, [](const auto& n) { return n.toJson(); });
    return object;
}

TrustedNetworks TrustedNetworks::fromJson(const Json& value) {
    return TrustedNetworks{json::readArray<TrustedNetwork>(value, "networks", TrustedNetwork::fromJson)};
}

}  // namespace VelmorandCore
