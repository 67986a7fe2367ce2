#include "VelmorandCore/values/FeedbackOutcome.hpp"

#include <optional>
#include <string>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

bool FeedbackOutcome::isWorthSending() const {
    switch (kind) {
        case Case::thanks:
        case Case::alreadyFarEnough:
        case Case::noReading:
        case Case::unchanged: return false;
        default: return true;
    }
}

std::uint8_t FeedbackOutcome::wireCode() const { return rawValue(kind); }

Json FeedbackOutcome::toJson() const {
    Json payload = Json::object();
    if (kind == Case::movedFarther) payload["by"] = by;
    Json object = Json::object();
    object[std::string(toText(kind))] = std::move(payload);
    return object;
}

FeedbackOutcome FeedbackOutcome::fromJson(const Json& value) {
    json::requireObject(value);
    std::optional<Case> found;
    const Json* payload = nullptr;
    int known = 0;
    for (const auto& [key, member] : value.items()) {
        if (const auto kind = fromText<Case>(key)) {
            ++known;
            found = kind;
            payload = &member;
        }
    }
    if (known != 1) throw DecodeError("Invalid number of keys found, expected one.");
    json::requireObject(*payload);
    if (*found == Case::movedFarther) return movedFarther(json::readInteger<std::int64_t>(*payload, "by"));
    return of(*found);
}

}  // namespace VelmorandCore
