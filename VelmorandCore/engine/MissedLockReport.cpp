#include "VelmorandCore/engine/MissedLockReport.hpp"

#include <utility>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

MissedLockReport::MissedLockReport(Date reportedAt, Settings settings, std::string outcome, std::string trace)
    : reportedAt(reportedAt), settings(settings), outcome(std::move(outcome)), trace(std::move(trace)) {}

Json MissedLockReport::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["reportedAt"] = json::date(reportedAt, DateForm::iso8601);
    j["settings"] = settings.toJson();
    j["outcome"] = outcome;
    j["trace"] = trace;
    return j;
}

MissedLockReport MissedLockReport::fromJson(const Json& j) {
    MissedLockReport report(json::toDate(json::member(j, "reportedAt"), DateForm::iso8601),
                            Settings::fromJson(json::member(j, "settings")), json::readString(j, "outcome"),
                            json::readString(j, "trace"));
    report.version = json::readInteger<std::int64_t>(j, "version");
    return report;
}

std::string MissedLockReport::jsonString() const { return encodeJson(*this).value_or(std::string()); }

std::optional<MissedLockReport> MissedLockReport::fromJsonString(std::string_view line) {
    return decodeJson<MissedLockReport>(line);
}

}  // namespace VelmorandCore
