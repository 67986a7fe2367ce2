/*
 * Judges, from the timing of writes, answers and refusals, whether the phone app answers the
 * computer, and decides when a probe write is due. linkUp opens a link period, and the note
 * functions update their timestamps only inside one. state derives the current State from those
 * timestamps. check uses that state to choose the probe interval.
 */
#include "VelmorandCore/link/MacLinkLiveness.hpp"

#include <algorithm>

namespace VelmorandCore {
namespace {

using State = MacLinkLiveness::State;

// The stretch is measured from the given start: e.g. 19 s after it is still confirming, and 20 s
// after it is unresponsive.
State judged(Date since, Date now) {
    return now - since >= MacLinkLiveness::confirmingLimit ? State::unresponsive : State::confirming;
}

}  // namespace

void MacLinkLiveness::linkUp(Date now) {
    // lastRefusal is left as it was, so check keeps returning false until an answer clears it.
    upSince = now;
    lastAnswer.reset();
    oldestUnanswered.reset();
    lastWrite.reset();
}

void MacLinkLiveness::noteWrite(Date now) {
    if (!upSince) return;
    // Only the first unanswered write is kept, so later writes do not push the answer deadline
    // back.
    if (!oldestUnanswered) oldestUnanswered = now;
    lastWrite = now;
}

void MacLinkLiveness::noteAnswer(Date now) {
    if (!upSince) return;
    lastAnswer = now;
    // An app answer clears any refusal, which lets check probe again and lets state reach
    // confirmed.
    lastRefusal.reset();
    oldestUnanswered.reset();
}

void MacLinkLiveness::noteRefusal(Date now) {
    if (!upSince) return;
    lastRefusal = now;
    oldestUnanswered.reset();
}

std::optional<Seconds> MacLinkLiveness::unansweredFor(Date now) const {
    if (!oldestUnanswered) return std::nullopt;
    return now - *oldestUnanswered;
}

MacLinkLiveness::State MacLinkLiveness::state(Date now) const {
    if (!upSince) return State::down;
    if (!lastAnswer) {
        // Confirming since the link came up, or since an earlier write or refusal.
        if (oldestUnanswered && now - *oldestUnanswered >= answerWait)
            return judged(std::min(*upSince, *oldestUnanswered), now);
        // With a refusal and no answer, the confirming stretch starts at the earlier of link-up
        // and the refusal.
        if (lastRefusal) return judged(std::min(*upSince, *lastRefusal), now);
        return judged(*upSince, now);
    }
    // Confirmation ends at the earliest of three times: 75 s after the last answer, 10 s after the
    // oldest unanswered write, and the refusal. E.g. with an answer at 0 and a write at 50, the
    // link is confirmed until 60 and confirming until 80, then unresponsive.
    Date confirmedUntil = *lastAnswer + answerKeeps;
    if (oldestUnanswered) confirmedUntil = std::min(confirmedUntil, *oldestUnanswered + answerWait);
    if (lastRefusal) confirmedUntil = std::min(confirmedUntil, *lastRefusal);
    return now < confirmedUntil ? State::confirmed : judged(confirmedUntil, now);
}

bool MacLinkLiveness::check(Date now) const {
    // A refused link is never probed.
    if (lastRefusal) return false;
    Seconds interval;
    switch (state(now)) {
        case State::confirming: interval = answerWait; break;
        case State::unresponsive: interval = unresponsiveProbes; break;
        case State::down:
        case State::confirmed: return false;
    }
    // A probe is due when nothing has been written in this period, or when the last write is at
    // least the interval old: 10 s while confirming and 15 s while unresponsive.
    return !lastWrite || now - *lastWrite >= interval;
}

}  // namespace VelmorandCore
