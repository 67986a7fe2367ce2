/*
 * Implements the outgoing queue, with three lanes and at most one write in flight. enqueue places
 * each write by its kind and applies the rules for replacing and dropping writes. next expires
 * stale lock cards, gives up the write in flight after replyWait, and starts the next write from
 * the first lane, then upkeep, then reports. finish ends the write in flight when its reply comes.
 * unsentWarnings_ remembers warnings that a lock card removed, so that their later take-backs are
 * dropped. reset hands back only the lock cards.
 */
#include "VelmorandCore/link/MacOutbox.hpp"

#include <algorithm>
#include <iterator>

namespace VelmorandCore {
namespace {

using Case = MacOutbox::Kind::Case;

// Matches a write by its case alone and ignores its id.
auto isCase(Case c) {
    return [c](const MacOutbox::Write& write) { return write.kind.value() == c; };
}

}  // namespace

std::string_view MacOutbox::Kind::logName() const { return toText(case_); }

void MacOutbox::enqueue(Kind kind, std::vector<std::uint8_t> data, ContinuousInstant now) {
    Write write{kind, std::move(data), now};
    switch (kind.value()) {
        case Case::warning:
        case Case::message: first_.push_back(std::move(write)); break;
        case Case::takeBack:
            // A pointless take-back returns early. takeBackIsNeeded may also remove the matching
            // warning from the queue.
            if (!takeBackIsNeeded(*kind.id())) return;
            first_.push_back(std::move(write));
            break;
        case Case::lockCard:
            // The card supersedes every warning still waiting: the phone never sees them, so
            // their take-backs are pointless too.
            for (const auto& queued : first_) {
                // Recording these ids makes any take-back enqueued later for them be dropped as
                // well.
                if (queued.kind.value() == Case::warning) unsentWarnings_.insert(*queued.kind.id());
            }
            std::erase_if(first_, [](const Write& queued) {
                return queued.kind.value() == Case::warning || queued.kind.value() == Case::takeBack;
            });
            first_.push_back(std::move(write));
            break;
        case Case::pauseNotice:
            // The phone gets the current pause status before the notice.
            if (const auto status = std::find_if(upkeep_.begin(), upkeep_.end(), isCase(Case::pauseStatus));
                status != upkeep_.end()) {
                // The waiting pause status moves from upkeep to the first lane, just ahead of the
                // notice. When no status is waiting, the notice goes alone.
                first_.push_back(std::move(*status));
                upkeep_.erase(status);
            }
            first_.push_back(std::move(write));
            break;
        case Case::standingDown:
            // Waiting heartbeats and any earlier standing-down frame are dropped. The new frame
            // goes to the very front, ahead of warnings and lock cards.
            std::erase_if(upkeep_, isCase(Case::heartbeat));
            std::erase_if(first_, isCase(Case::standingDown));
            first_.push_front(std::move(write));
            break;
        // Reports are appended in order, never replaced, and return before the bound check below.
        case Case::report: reportLane_.push_back(std::move(write)); return;
        case Case::heartbeat:
        case Case::hello:
        case Case::settings:
        case Case::usage:
        case Case::pauseStatus:
            // Only the latest state matters.
            std::erase_if(upkeep_, isCase(kind.value()));
            std::erase_if(first_, isCase(kind.value()));
            upkeep_.push_back(std::move(write));
            break;
    }
    // Once more than 16 ids are remembered, the whole set is cleared, and take-backs for those ids
    // then meet only the other checks.
    if (unsentWarnings_.size() > unsentWarningLimit) unsentWarnings_.clear();
}

bool MacOutbox::takeBackIsNeeded(std::uint16_t id) {
    // erase removes the id, so each remembered warning drops just one take-back.
    if (unsentWarnings_.erase(id) > 0) return false;
    // When the warning itself still waits, the two cancel: the warning is removed and the
    // take-back is not queued.
    const auto warning = std::find_if(first_.begin(), first_.end(),
                                      [id](const Write& queued) { return queued.kind == Kind::warning(id); });
    if (warning != first_.end()) {
        first_.erase(warning);
        return false;
    }
    // Otherwise the take-back is needed unless a lock card waits in the first lane.
    return std::none_of(first_.begin(), first_.end(), isCase(Case::lockCard));
}

MacOutbox::Next MacOutbox::next(ContinuousInstant now) {
    Next result;
    const auto tooOld = [now](const Write& queued) {
        // Only lock cards expire, and their age counts from queuing, not from the start of the
        // write.
        return queued.kind.value() == Case::lockCard && now - queued.queuedAt > lockCardMaxAge;
    };
    for (const auto& queued : first_) {
        if (tooOld(queued)) result.expiredLockCards.push_back(*queued.kind.id());
    }
    std::erase_if(first_, tooOld);

    if (inFlight_) {
        // A write in flight blocks the next one until its reply or until replyWait passes. A
        // timed-out write is reported but not requeued, and another write can start in the same
        // call.
        if (now - inFlight_->since < replyWait) return result;
        result.timedOut = leaveFlight(now);
    }

    auto* lane = !first_.empty() ? &first_ : !upkeep_.empty() ? &upkeep_ : &reportLane_;
    if (lane->empty()) return result;
    inFlight_ = InFlight{std::move(lane->front()), now};
    lane->pop_front();
    result.send = inFlight_->write;
    return result;
}

std::optional<MacOutbox::Finished> MacOutbox::finish(ContinuousInstant now) {
    if (!inFlight_) return std::nullopt;
    return leaveFlight(now);
}

MacOutbox::Finished MacOutbox::leaveFlight(ContinuousInstant now) {
    // The two waits split the time at the start of the write; e.g. queued at 0, started at 2 and
    // leaving at 5 gives 2 s in queue and 3 s for reply.
    const Seconds inQueue = inFlight_->since - inFlight_->write.queuedAt;
    const Seconds forReply = now - inFlight_->since;
    Finished finished{std::move(inFlight_->write), inQueue, forReply};
    inFlight_.reset();
    return finished;
}

std::vector<MacOutbox::Write> MacOutbox::reset() {
    std::vector<Write> lockCards;
    // The lock card in flight comes first, then those waiting, in queue order. Every other write
    // and unsentWarnings_ are discarded.
    if (inFlight_ && inFlight_->write.kind.value() == Case::lockCard) lockCards.push_back(std::move(inFlight_->write));
    std::copy_if(first_.begin(), first_.end(), std::back_inserter(lockCards), isCase(Case::lockCard));
    *this = MacOutbox();
    return lockCards;
}

// When keep is true, everything stays in place and no cards are returned.
std::vector<MacOutbox::Write> MacOutbox::resetUnless(bool keep) { return keep ? std::vector<Write>() : reset(); }

std::vector<MacOutbox::Write> MacOutbox::queued() const {
    // The lanes are joined in send-priority order.
    std::vector<Write> all(first_.begin(), first_.end());
    all.insert(all.end(), upkeep_.begin(), upkeep_.end());
    all.insert(all.end(), reportLane_.begin(), reportLane_.end());
    return all;
}

}  // namespace VelmorandCore
