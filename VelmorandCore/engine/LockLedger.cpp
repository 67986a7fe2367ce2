#include "VelmorandCore/engine/LockLedger.hpp"

#include <algorithm>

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

std::uint16_t LockLedger::nextLockID(const RandomSource& random) const {
    std::uint16_t id = random();
    // At most 31 steps: 30 filed ids and 0.
    while (id == 0 || find(id)) id = static_cast<std::uint16_t>(id + 1);
    return id;
}

void LockLedger::record(LockContext context) {
    const std::uint16_t id = context.id();
    std::erase_if(locks, [id](const LockContext& c) { return c.id() == id; });
    locks.push_back(std::move(context));
    if (locks.size() > maxLocks) {
        locks.erase(locks.begin(), locks.begin() + static_cast<std::ptrdiff_t>(locks.size() - maxLocks));
    }
}

LockLedger::Resolution LockLedger::resolve(std::uint16_t lockID, LockVerdict verdict, Date receivedAt) {
    LockContext* lock = find(lockID);
    if (!lock) return {Resolution::Kind::unmatched, FeedbackRecord(verdict, lockID, receivedAt, std::nullopt)};
    if (lock->verdict) return {Resolution::Kind::duplicate, std::nullopt};
    lock->verdict = verdict;
    return {Resolution::Kind::recorded, FeedbackRecord(verdict, lockID, receivedAt, *lock)};
}

std::optional<FeedbackOutcome> LockLedger::outcome(std::uint16_t lockID) const {
    const LockContext* lock = find(lockID);
    return lock ? lock->outcome : std::nullopt;
}

void LockLedger::setOutcome(const FeedbackOutcome& outcome, std::uint16_t lockID) {
    if (LockContext* lock = find(lockID)) lock->outcome = outcome;
}

void LockLedger::setLockCardDelay(std::uint16_t lockID, double delay) {
    if (LockContext* lock = find(lockID)) lock->lockCardDelay = delay;
}

bool LockLedger::markChangeKept(std::uint16_t lockID) {
    LockContext* lock = find(lockID);
    if (!lock) return false;
    lock->changeKept = true;
    return true;
}

LockContext* LockLedger::find(std::uint16_t lockID) {
    const auto it = std::find_if(locks.begin(), locks.end(), [lockID](const LockContext& c) { return c.id() == lockID; });
    return it == locks.end() ? nullptr : &*it;
}

const LockContext* LockLedger::find(std::uint16_t lockID) const {
    return const_cast<LockLedger*>(this)->find(lockID);
}

Json LockLedger::toJson() const {
    Json list = Json::array();
    for (const auto& lock : locks) list.push_back(lock.toJson(DateForm::secondsSince2001));
    Json j = Json::object();
    j["locks"] = std::move(list);
    return j;
}

LockLedger LockLedger::fromJson(const Json& j) {
    const Json& list = json::member(j, "locks");
    if (!list.is_array()) throw DecodeError("locks is not an array");
    LockLedger ledger;
    for (const auto& lock : list) ledger.locks.push_back(LockContext::fromJson(lock, DateForm::secondsSince2001));
    // A file holding more than the ledger ever writes keeps its newest locks, so that the search
    // for a free id always ends.
    if (ledger.locks.size() > maxLocks) {
        ledger.locks.erase(ledger.locks.begin(),
                           ledger.locks.begin() + static_cast<std::ptrdiff_t>(ledger.locks.size() - maxLocks));
    }
    return ledger;
}

namespace Journal {

std::string rotatedName(std::string_view name) {
    constexpr std::string_view extension = "jsonl";
    if (name.ends_with(extension)) {
        return std::string(name.substr(0, name.size() - extension.size())) + "1.jsonl";
    }
    return std::string(name) + ".1";
}

std::vector<FeedbackRecord> readFeedback(std::string_view text) {
    std::vector<FeedbackRecord> records;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        if (auto record = FeedbackRecord::fromJsonString(line)) records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace Journal
}  // namespace VelmorandCore
