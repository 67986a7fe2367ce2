#include "VelmorandCore/link/MacCardTracker.hpp"

namespace VelmorandCore {

void MacCardTracker::start(bool sent, Uptime now) {
    if (!active) {
        active = true;
        startedAt = now;
    }
    lastWarningSent = sent;
}

void MacCardTracker::stop() {
    active = false;
    shownAt.reset();
}

std::optional<MacWarningCard> MacCardTracker::update(bool justWarned, std::optional<Uptime> stretchWarnedAt,
                                                     const Status& status, bool noticeOn, Seconds warningMinimum,
                                                     Uptime now) {
    // A sent warning keeps the card for its stretch. An unsent one is forgotten and issued
    // again on every tick while the trigger holds, so the card lasts as long as that goes on.
    if (lastWarningSent ? !stretchWarnedAt : !justWarned) active = false;

    std::optional<MacWarningCard> card;
    if (noticeOn && active) {
        card = MacWarningCard::make(true, status.pendingLockReason, status.lockDeadline, stretchWarnedAt,
                                    warningMinimum, startedAt, now);
    }
    if (!card) {
        shownAt.reset();
    } else if (!shownAt) {
        shownAt = now;
    }
    return card;
}

}  // namespace VelmorandCore
