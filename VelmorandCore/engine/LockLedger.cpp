#include "VelmorandCore/engine/LockLedger.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Lists.hpp"

#include <algorithm>

namespace VelmorandCore {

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
    keepNewest(locks, maxLocks);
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

void LockLedger::setLockCardDelay(std::uint16_t lockID, Seconds delay) {
    if (LockContext* lock = find(lockID)) lock->lockCardDelay = delay;
}

bool LockLedger::markChangeKept(std::uint16_t lockID) {
    LockContext* lock = find(lockID);
    if (!lock) return false;
    lock->changeKept = true;
    return true;
}

LockContext* LockLedger::find(std::uint16_t lockID) {
    const auto it =
        std::find_if(locks.begin(), locks.end(), [lockID](const LockContext& c) { return c.id() == lockID; });
    return it == locks.end() ? nullptr : &*it;
}

const LockContext* LockLedger::find(std::uint16_t lockID) const { return const_cast<LockLedger*>(this)->find(lockID); }

Json LockLedger::toJson() const {
    Json j = Json::object();
    j["locks"] = json::arrayOf(locks, [](const LockContext& lock) { return lock.toJson(DateForm::secondsSince2001); });
    return j;
}

LockLedger LockLedger::fromJson(const Json& j) {
    LockLedger ledger;
    // A file holding more than the ledger ever writes keeps its newest locks, so that the search
    // for a free id always ends.
    ledger.locks = json::readArray<LockContext>(
        j, "locks", [](const Json& lock) { return LockContext::fromJson(lock, DateForm::secondsSince2001); }, maxLocks);
    return ledger;
}

}  // namespace VelmorandCore
