#include "VelmorandCore/engine/WarningLedger.hpp"
#include "VelmorandCore/support/Lists.hpp"

#include <algorithm>

namespace VelmorandCore {
namespace {

using Entry = WarningLedger::Entry;
using End = WarningLedger::End;

template <class Entries>
auto* findEntry(Entries& entries, std::uint16_t id) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

bool isPendingLock(const Entry& entry) {
    return entry.end && entry.end->kind() == End::Kind::locked && !entry.end->lockID();
}

// The newest entry whose lock has not been filed yet.
template <class Entries>
auto* newestPendingLock(Entries& entries) {
    const auto found = std::find_if(entries.rbegin(), entries.rend(), isPendingLock);
    return found == entries.rend() ? nullptr : &*found;
}

}  // namespace

void WarningLedger::open(std::uint16_t id) {
    std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
    entries_.push_back(Entry{id});
    keepNewest(entries_, capacity);
}

void WarningLedger::markTakenBack(std::uint16_t id, Date date) {
    if (auto* entry = findEntry(entries_, id); entry && !entry->end) entry->end = End::takenBack(date);
}

void WarningLedger::markLocked(Date date) {
    const auto found =
        std::find_if(entries_.rbegin(), entries_.rend(), [](const Entry& e) { return !e.end && !e.answer; });
    if (found != entries_.rend()) found->end = End::locked(std::nullopt, date);
}

std::optional<std::pair<std::uint16_t, LockVerdict>> WarningLedger::fileLock(std::uint16_t lockID) {
    auto* entry = newestPendingLock(entries_);
    if (!entry) return std::nullopt;
    entry->end = End::locked(lockID, entry->end->at());
    const auto held = std::exchange(entry->heldVerdict, std::nullopt);
    if (!held) return std::nullopt;
    return std::pair(lockID, *held);
}

void WarningLedger::revertPendingLocks(Date date) {
    for (auto& entry : entries_) {
        if (!isPendingLock(entry)) continue;
        entry.end = End::takenBack(date);
        entry.heldVerdict.reset();
    }
}

std::optional<std::uint16_t> WarningLedger::pendingLockWarningID() const {
    const auto* entry = newestPendingLock(entries_);
    return entry ? std::optional(entry->id) : std::nullopt;
}

bool WarningLedger::isLocked(std::uint16_t id) const {
    const auto* entry = findEntry(entries_, id);
    return entry && entry->end && entry->end->kind() == End::Kind::locked;
}

std::optional<std::pair<WarningLedger::Answer, AnswerSide>> WarningLedger::answer(std::uint16_t id) const {
    const auto* entry = findEntry(entries_, id);
    if (!entry || !entry->answer || !entry->answeredBy) return std::nullopt;
    return std::pair(*entry->answer, *entry->answeredBy);
}

WarningLedger::Verdict WarningLedger::recordAnswer(Answer answer, std::uint16_t id, AnswerSide side, Date now) {
    auto* entry = findEntry(entries_, id);
    if (!entry) return Verdict::unusable();
    if (entry->answer) return *entry->answer == answer ? Verdict::merged() : Verdict::conflict();

    const auto store = [&] {
        entry->answer = answer;
        entry->answeredBy = side;
    };
    if (!entry->end) {
        store();
        return Verdict::apply();
    }

    // A clock read that is not a number is never within the window.
    const bool inWindow = now - entry->end->at() <= answerWindow;
    if (entry->end->kind() == End::Kind::takenBack) {
        if (answer != Answer::stillHere || !inWindow) return Verdict::unusable();
        store();
        return Verdict::countForEnded();
    }

    // Ended in a lock: only lock now and still here say something about it.
    if (!inWindow || (answer != Answer::lockNow && answer != Answer::stillHere)) return Verdict::unusable();
    store();
    const LockVerdict verdict = answer == Answer::lockNow ? LockVerdict::good : LockVerdict::mistake;
    if (const auto lockID = entry->end->lockID()) return Verdict::countForLock(*lockID, verdict);
    entry->heldVerdict = verdict;
    return Verdict::holdForLock();
}

}  // namespace VelmorandCore
