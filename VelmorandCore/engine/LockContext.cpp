#include "VelmorandCore/engine/LockContext.hpp"

#include <utility>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

LockContext::LockContext(std::uint16_t id, Date at, ContextReason reason, Settings settings,
                         std::optional<double> smoothed, std::optional<double> raw, std::string trace,
                         std::optional<LockVerdict> verdict, std::optional<FeedbackOutcome> outcome,
                         std::optional<Seconds> headsUpLead, std::optional<HeadsUpIssue> headsUpIssue,
                         std::optional<Seconds> lockCardDelay)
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
    j["reason"] = std::string(reason.text());
    j["settings"] = settings.toJson();
    json::putOptional(j, "smoothed", smoothed);
    json::putOptional(j, "raw", raw);
    j["trace"] = trace;
    if (verdict) j["verdict"] = json::enumeration(*verdict);
    if (outcome) j["outcome"] = outcome->toJson();
    json::putOptionalSeconds(j, "headsUpLead", headsUpLead);
    if (headsUpIssue) j["headsUpIssue"] = json::enumeration(*headsUpIssue);
    json::putOptionalSeconds(j, "lockCardDelay", lockCardDelay);
    if (changeKept) j["changeKept"] = *changeKept;
    return j;
}

LockContext LockContext::fromJson(const Json& j, DateForm form) {
    const Json* verdict = json::optionalMember(j, "verdict");
    const Json* outcome = json::optionalMember(j, "outcome");
    const Json* issue = json::optionalMember(j, "headsUpIssue");
    const Json* changeKept = json::optionalMember(j, "changeKept");
    LockContext context(json::readInteger<std::uint16_t>(j, "id"), json::toDate(json::member(j, "at"), form),
                        ContextReason::fromText(json::readString(j, "reason")),
                        Settings::fromJson(json::member(j, "settings")), json::readOptionalDouble(j, "smoothed"),
                        json::readOptionalDouble(j, "raw"), json::readString(j, "trace"),
                        verdict ? std::optional(json::toEnumeration<LockVerdict>(*verdict)) : std::nullopt,
                        outcome ? std::optional(FeedbackOutcome::fromJson(*outcome)) : std::nullopt,
                        json::readOptionalSeconds(j, "headsUpLead"),
                        issue ? std::optional(json::toEnumeration<HeadsUpIssue>(*issue)) : std::nullopt,
                        json::readOptionalSeconds(j, "lockCardDelay"));
    if (changeKept) context.changeKept = json::toBool(*changeKept);
    return context;
}

}  // namespace VelmorandCore
