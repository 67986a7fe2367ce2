// The short memory of engine records and marks, and the filing of locks in the ledger.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "Velmorand/link/LockLearning.hpp"

namespace Velmorand {

using VelmorandCore::DebugLogRecord;
using VelmorandCore::LockContext;
using VelmorandCore::LockLedger;
using VelmorandCore::Seconds;
using VelmorandCore::Uptime;
using Kind = DebugLogRecord::Kind;

namespace {

constexpr Seconds automaticLockReach{10};

Uptime timeOf(Uptime time) { return time; }
template <class Mark>
Uptime timeOf(const Mark& mark) {
    return mark.time;
}

// Appends and drops what lies more than the memory span before the new item; exactly that
// far back stays.
template <class Item>
void appendRecent(std::vector<Item>& items, Item item) {
    const Uptime oldest = timeOf(item) - LockLearning::memorySpan;
    items.push_back(std::move(item));
    std::erase_if(items, [oldest](const Item& kept) { return timeOf(kept) < oldest; });
}

// The items of the memory span up to `now`, in stored order.
template <class Item>
std::vector<Item> recentItems(const std::vector<Item>& items, Uptime now) {
    std::vector<Item> recent;
    std::copy_if(items.begin(), items.end(), std::back_inserter(recent),
                 [oldest = now - LockLearning::memorySpan](const Item& item) { return timeOf(item) >= oldest; });
    return recent;
}

std::vector<DebugLogRecord> recordsOfKinds(const VelmorandCore::SignalTrace& trace, Uptime now,
                                           std::initializer_list<Kind> kinds) {
    auto records = trace.records(LockLearning::memorySpan, now);
    std::erase_if(records, [kinds](const DebugLogRecord& record) {
        return std::find(kinds.begin(), kinds.end(), record.kind) == kinds.end();
    });
    return records;
}

bool isEarlyWarning(const LockContext& lock) { return lock.reason.is(VelmorandCore::ContextReason::Tag::earlyWarning); }

}  // namespace

void LockLearning::record(const DebugLogRecord& record) {
    trace_.append(record);
    switch (record.kind) {
        case Kind::rssi:
            sampleUnlockSignal(record);
            updateNotWatching(record);
            break;
        case Kind::connectionLost:
        case Kind::sleep:
        case Kind::lock: unlockedAt_.reset(); break;
        case Kind::screenLocked:
            unlockedAt_.reset();
            screenLocked_ = true;
            disarmedSince_.reset();
            break;
        case Kind::screenUnlocked:
            unlockedAt_ = record.time;
            screenLocked_ = false;
            break;
        default: break;
    }
}

void LockLearning::noteAutomaticLock(Uptime time) { appendRecent(automaticLockTimes_, time); }

bool LockLearning::wasAutomaticLock(Uptime time) const {
    return std::any_of(automaticLockTimes_.begin(), automaticLockTimes_.end(),
                       [time](Uptime lock) { return std::abs((lock - time).count()) <= automaticLockReach.count(); });
}

void LockLearning::addHeadsUpMark(HeadsUpMark::Kind kind, Uptime time) {
    appendRecent(headsUpMarks_, HeadsUpMark{.time = time, .kind = kind});
}

void LockLearning::addLevelMark(const LevelMark& mark) { appendRecent(levelHistory_, mark); }

std::vector<LockLearning::HeadsUpMark> LockLearning::recentHeadsUpMarks(Uptime now) const {
    return recentItems(headsUpMarks_, now);
}

std::vector<LockLearning::LevelMark> LockLearning::recentLevels(Uptime now) const {
    return recentItems(levelHistory_, now);
}

std::vector<DebugLogRecord> LockLearning::recentTrace(Uptime now) const {
    return recordsOfKinds(trace_, now, {Kind::rssi});
}

std::vector<DebugLogRecord> LockLearning::recentScreenEvents(Uptime now) const {
    return recordsOfKinds(trace_, now, {Kind::screenLocked, Kind::screenUnlocked});
}

std::uint16_t LockLearning::recordLock(const LockSnapshot& snapshot) {
    const auto id = ledger_.nextLockID([this] { return static_cast<std::uint16_t>(ports_.random.uniform(0, 65535)); });
    const auto lead = snapshot.headsUpLead ? std::optional<Seconds>(*snapshot.headsUpLead) : std::nullopt;
    ledger_.record(LockContext(id, snapshot.at, VelmorandCore::ContextReason::fromText(snapshot.reason),
                               snapshot.settings, snapshot.smoothed, snapshot.raw, snapshot.trace, std::nullopt,
                               std::nullopt, lead, snapshot.headsUpIssue));
    saveLedger();
    return id;
}

// Saved also when no entry has the id: the file then holds the ledger as it is.
void LockLearning::updateLedgerEntry(std::uint16_t lockID, Seconds delay) {
    ledger_.setLockCardDelay(lockID, delay);
    saveLedger();
}

std::vector<LockContext> LockLearning::ledgerLocks(std::size_t count) const {
    std::vector<LockContext> locks;
    std::copy_if(ledger_.locks.begin(), ledger_.locks.end(), std::back_inserter(locks),
                 [](const LockContext& lock) { return !isEarlyWarning(lock); });
    if (locks.size() > count) locks.erase(locks.begin(), locks.end() - static_cast<std::ptrdiff_t>(count));
    return locks;
}

std::optional<LockContext> LockLearning::latestLock(Date date) const {
    const auto found = std::find_if(ledger_.locks.rbegin(), ledger_.locks.rend(), [date](const LockContext& lock) {
        return !isEarlyWarning(lock) && date - lock.at <= memorySpan;
    });
    if (found == ledger_.locks.rend()) return std::nullopt;
    return *found;
}

std::string LockLearning::lockTrace(const VelmorandCore::Status& status, Uptime now) const {
    return trace_.lockSnapshot(status, now);
}

}  // namespace Velmorand
