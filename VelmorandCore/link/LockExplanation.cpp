#include "VelmorandCore/link/LockExplanation.hpp"

#include <cmath>
#include <variant>
#include <vector>

#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/support/Numbers.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::LockExplanation {
namespace {

std::optional<long long> fallOf(const LockContext& lock) {
    const auto fall = FastDropState::observedFall(lock.trace);
    if (!fall) return std::nullopt;
    return roundedInt<long long>(*fall);
}

// The idle time of the last record that has one. A non-finite or negative idle time is no
// reading (the idle source reports those when it does not know).
std::optional<long long> idleSecondsOf(const LockContext& lock) {
    const auto parsed = DebugLogRecord::parse(lock.trace);
    const auto* records = std::get_if<std::vector<DebugLogRecord>>(&parsed);
    if (!records) return std::nullopt;
    for (auto it = records->rbegin(); it != records->rend(); ++it) {
        const DebugLogRecord& record = *it;
        if (record.idle && std::isfinite(record.idle->count()) && record.idle->count() >= 0) {
            return roundedInt<long long>(record.idle->count());
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> reasonSentence(const LockContext& lock) {
    const auto reason = lock.reason.lockReason();
    if (!reason) return std::nullopt;
    const long long delay = roundedInt<long long>(lock.settings.farDelay);
    switch (*reason) {
        case LockReason::idleAway: {
            const auto fall = fallOf(lock);
            const auto idle = idleSecondsOf(lock);
            if (fall && idle) {
                return localizedFormat(
                    "Locked by the idle rule: your iPhone’s signal was %lld dB under where it had been, and the "
                    "computer had no input for %lld seconds.",
                    {*fall, *idle});
            }
            return std::string(
                localized("Locked by the idle rule: your iPhone’s signal fell and the computer had no input."));
        }
        case LockReason::fastDrop:
            if (const auto fall = fallOf(lock)) {
                return localizedFormat(
                    "Locked by the fast-drop rule: your iPhone’s signal fell %lld dB in under a minute.", {*fall});
            }
            return std::string(localized("Locked by the fast-drop rule: your iPhone’s signal fell quickly."));
        case LockReason::adaptiveLevel:
            return localizedFormat(
                "Locked by the adaptive lock level: your iPhone’s signal stayed under the line that follows your usual "
                "signal for %lld seconds.",
                {delay});
        case LockReason::signalFar:
            return localizedFormat("Locked because your iPhone’s signal stayed under the lock level for %lld seconds.",
                                   {delay});
        case LockReason::connectionLost: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> headsUpSentence(const LockContext& lock) {
    if (!lock.headsUpLead) return std::nullopt;
    const double lead = lock.headsUpLead->count();
    if (lead < 0) return std::string(localized("No heads-up went out."));
    if (lead >= 0) return localizedFormat("A heads-up went out %lld seconds before.", {roundedInt<long long>(lead)});
    return std::nullopt;  // not a number: the record says nothing
}

}  // namespace VelmorandCore::LockExplanation
