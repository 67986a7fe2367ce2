#include "VelmorandCore/engine/LockContext.hpp"

#include <utility>

namespace VelmorandCore {

LockContext::LockContext(std::uint16_t id, Date at, std::string reason, Settings settings,
                         std::optional<double> smoothed, std::optional<double> raw, std::string trace,
                         std::optional<LockVerdict> verdict, std::optional<FeedbackOutcome> outcome,
                         std::optional<double> headsUpLead, std::optional<HeadsUpIssue> headsUpIssue,
                         std::optional<double> lockCardDelay)
    : at(at),
      reason(std::move(reason)),
      settings(settings),
      smoothed(smoothed),
      raw(raw),
      trace(std::move(trace)),
      verdict(verdict),
      outcome(outcome),
      headsUpLead(headsUpLead),
      headsUpIssue(headsUpIssue),
      lockCardDelay(lockCardDelay),
      id_(id) {}

Json LockContext::toJson(DateForm form) const {
    Json j = Json::object();
    j["id"] = id_;
    j["at"] = json::date(at, form);
    j["reason"] = reason;
    j["settings"] = settings.toJson();
    json::putOptional(j, "smoothed", smoothed);
    json::putOptional(j, "raw", raw);
    j["trace"] = trace;
    if (verdict) j["verdict"] = json::enumeration(*verdict);
    if (outcome) j["outcome"] = outcome->toJson();
    json::putOptional(j, "headsUpLead", headsUpLead);
    if (headsUpIssue) j["headsUpIssue"] = json::enumeration(*headsUpIssue);
    json::putOptional(j, "lockCardDelay", lockCardDelay);
    if (changeKept) j["changeKept"] = *changeKept;
    return j;
}

LockContext LockContext::fromJson(const Json& j, DateForm form) {
    const Json* verdict = json::optionalMember(j, "verdict");
    const Json* outcome = json::optionalMember(j, "outcome");
    const Json* issue = json::optionalMember(j, "headsUpIssue");
    const Json* changeKept = json::optionalMember(j, "changeKept");
    LockContext context(
        json::readInteger<std::uint16_t>(j, "id"), json::toDate(json::member(j, "at"), form),
        json::readString(j, "reason"), Settings::fromJson(json::member(j, "settings")),
        json::readOptionalDouble(j, "smoothed"), json::readOptionalDouble(j, "raw"), json::readString(j, "trace"),
        verdict ? std::optional(json::toEnumeration<LockVerdict>(*verdict)) : std::nullopt,
        outcome ? std::optional(FeedbackOutcome::fromJson(*outcome)) : std::nullopt,
        json::readOptionalDouble(j, "headsUpLead"),
        issue ? std::optional(json::toEnumeration<HeadsUpIssue>(*issue)) : std::nullopt,
        json::readOptionalDouble(j, "lockCardDelay"));
    if (changeKept) context.changeKept = json::toBool(*changeKept);
    return context;
}

}  // namespace VelmorandCore
