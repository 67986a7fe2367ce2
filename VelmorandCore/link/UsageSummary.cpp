#include "VelmorandCore/link/UsageSummary.hpp"

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

Json UsageSummary::toJson() const {
    Json object = Json::object();
    object["locks"] = locks;
    object["perDayTenths"] = perDayTenths;
    object["hours"] = hours;
    object["rightPercent"] = rightPercent;
    object["answers"] = answers;
    return object;
}

UsageSummary UsageSummary::fromJson(const Json& value) {
    return UsageSummary{
        json::readInteger<std::int64_t>(value, "locks"),   json::readInteger<std::int64_t>(value, "perDayTenths"),
        json::readInteger<std::int64_t>(value, "hours"),   json::readInteger<std::int64_t>(value, "rightPercent"),
        json::readInteger<std::int64_t>(value, "answers"),
    };
}

}  // namespace VelmorandCore
