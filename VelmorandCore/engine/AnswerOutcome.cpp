#include "VelmorandCore/engine/AnswerOutcome.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

constexpr std::int64_t largestMove = 30;

// A learned move in whole dB, at most 30; nothing when there is no move of at least 1 dB.
std::optional<std::int64_t> wholeMove(double dB) {
    const double rounded = roundHalfAway(dB);
    if (!(rounded >= 1)) return std::nullopt;  // NaN included
    return std::min(largestMove, saturatingCast<std::int64_t>(rounded));
}

}  // namespace

FeedbackOutcome answerOutcome(LockVerdict verdict, const LockContext& lock, double levelBefore, double levelAfter,
                              double raise) {
    using Case = FeedbackOutcome::Case;
    constexpr auto of = FeedbackOutcome::of;
    constexpr auto movedFarther = FeedbackOutcome::movedFarther;
    const ContextReason& reason = lock.reason;
    if (reason.is(ContextReason::Tag::testNotice)) return of(Case::testNotice);
    if (reason.is(ContextReason::Tag::earlyWarning)) {
        return verdict == LockVerdict::mistake && lock.smoothed ? of(Case::warningLater) : of(Case::thanks);
    }
    if (verdict == LockVerdict::good) return of(Case::thanks);
    const auto rule = reason.lockReason();
    if (rule == LockReason::fastDrop || rule == LockReason::idleAway) {
        if (!lock.smoothed) return of(Case::noReading);
        // Less than 1 dB (or no number) moved nothing; the raise is rounded only once it counts.
        if (!(raise >= 1)) return of(Case::alreadyFarEnough);
        const auto by = wholeMove(raise);
        return by ? movedFarther(*by) : of(Case::alreadyFarEnough);
    }
    if (rule == LockReason::signalFar || rule == LockReason::adaptiveLevel) {
        if (!lock.smoothed) return of(Case::noReading);
        // A lower lock level means a greater distance.
        const auto by = wholeMove(levelBefore - levelAfter);
        return by ? movedFarther(*by) : of(Case::alreadyFarEnough);
    }
    return of(Case::thanks);
}

}  // namespace VelmorandCore
