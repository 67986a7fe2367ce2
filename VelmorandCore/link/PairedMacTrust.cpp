#include "VelmorandCore/link/PairedMacTrust.hpp"

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

bool PairedMacTrust::accept(const Uuid& mac, Date now) {
    if (macID == mac) {
        lastSeen = now;
        return true;
    }
    // A lastSeen in the future also refuses; an undefined difference does not.
    if (macID && lastSeen && now - *lastSeen < holdInterval) return false;
    macID = mac;
    lastSeen = now;
    return true;
}

bool PairedMacTrust::acceptAllowedAt(const Uuid& mac, Date now, const std::set<Uuid>& allowed) {
    if (!allowed.empty() && !allowed.contains(mac)) return false;
    return accept(mac, now);
}

bool PairedMacTrust::isTrusted(const Uuid& mac) const { return macID == mac; }

Json PairedMacTrust::toJson() const {
    Json object = Json::object();
    if (macID) object["macID"] = macID->text();
    json::putOptionalDate(object, "lastSeen", lastSeen, DateForm::secondsSince2001);
    return object;
}

PairedMacTrust PairedMacTrust::fromJson(const Json& value) {
    PairedMacTrust trust;
    if (const Json* id = json::optionalMember(value, "macID")) {
        trust.macID = Uuid::fromText(json::toString(*id));
        if (!trust.macID) throw DecodeError("not a UUID");
    }
    trust.lastSeen = json::readOptionalDate(value, "lastSeen", DateForm::secondsSince2001);
    return trust;
}

}  // namespace VelmorandCore
