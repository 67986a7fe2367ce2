#include "VelmorandCore/link/MacWarningCard.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {

std::optional<MacWarningCard> MacWarningCard::make(bool showing, std::optional<LockReason> pendingReason,
                                                   std::optional<Uptime> lockDeadline,
                                                   std::optional<Uptime> stretchWarnedAt, Seconds warningMinimum,
                                                   Uptime startedAt, Uptime now) {
    if (!showing) return std::nullopt;
    const Hint hint = pendingReason == LockReason::idleAway && stretchWarnedAt ? Hint::touchToStay : Hint::iPhoneMoving;

    if (const auto deadline = countdownDeadline(pendingReason, lockDeadline, stretchWarnedAt, warningMinimum)) {
        const Seconds remaining = *deadline - now;
        if (!(remaining > Seconds(0))) return MacWarningCard{Headline::lockingNow(), hint};
        return MacWarningCard{Headline::lockingIn(saturatingCast<std::int64_t>(std::ceil(remaining.count()))), hint};
    }
    if (now - startedAt < maySoonLimit) return MacWarningCard{Headline::maySoon(), hint};
    return std::nullopt;
}

std::optional<Uptime> MacWarningCard::countdownDeadline(std::optional<LockReason> pendingReason,
                                                        std::optional<Uptime> lockDeadline,
                                                        std::optional<Uptime> stretchWarnedAt, Seconds warningMinimum) {
    if (!lockDeadline) return std::nullopt;
    // Without a warning out, a lock that waits for one has no known time.
    if (!stretchWarnedAt && (pendingReason == LockReason::idleAway || warningMinimum > Seconds(0))) return std::nullopt;
    if (warningMinimum > Seconds(0)) return std::max(*lockDeadline, *stretchWarnedAt + warningMinimum);
    return lockDeadline;
}

}  // namespace VelmorandCore
