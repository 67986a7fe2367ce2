#include "VelmorandCore/engine/FeedbackRecord.hpp"

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

FeedbackRecord::FeedbackRecord(LockVerdict verdict, std::uint16_t lockID, Date receivedAt,
                               std::optional<LockContext> lock)
    : verdict(verdict), lockID(lockID), receivedAt(receivedAt), lock(std::move(lock)) {}

std::optional<std::string> FeedbackRecord::trace() const {
    if (!lock) return std::nullopt;
    return lock->trace;
}

Json FeedbackRecord::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["verdict"] = json::enumeration(verdict);
    j["lockID"] = lockID;
    j["receivedAt"] = json::date(receivedAt, DateForm::iso8601);
    if (lock) j["lock"] = lock->toJson(DateForm::iso8601);
    return j;
}

FeedbackRecord FeedbackRecord::fromJson(const Json& j) {
    const Json* lock = json::optionalMember(j, "lock");
    FeedbackRecord record(json::toEnumeration<LockVerdict>(json::member(j, "verdict")),
                          json::readInteger<std::uint16_t>(j, "lockID"),
                          json::toDate(json::member(j, "receivedAt"), DateForm::iso8601),
                          lock ? std::optional(LockContext::fromJson(*lock, DateForm::iso8601)) : std::nullopt);
    record.version = json::readInteger<std::int64_t>(j, "version");
    return record;
}

std::string FeedbackRecord::jsonString() const { return encodeJson(*this).value_or(std::string()); }

std::optional<FeedbackRecord> FeedbackRecord::fromJsonString(std::string_view line) {
    return decodeJson<FeedbackRecord>(line);
}

}  // namespace VelmorandCore
