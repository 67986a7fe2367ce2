/*
 * Builds the recent-locks list: its header, the header's expanded or collapsed value, and one row
 * per lock context in the order given. Each row takes the lock's id, a time formatted by the
 * caller, the user's verdict worded for this computer, and the reason and heads-up sentences from
 * the core's lock explanation.
 */
#include "Velmorand/views/RecentLockRows.hpp"

#include "VelmorandCore/link/LockExplanation.hpp"
#include "VelmorandCore/link/LockNotice.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

std::string RecentLocksText::header() { return std::string(VelmorandCore::localized("Recent locks")); }

std::string RecentLocksText::state(bool open) {
    return std::string(VelmorandCore::localized(open ? "Expanded" : "Collapsed"));
}

std::vector<RecentLockRow> recentLockRows(const std::vector<VelmorandCore::LockContext>& locks,
                                          const std::function<std::string(VelmorandCore::Date)>& dateTime) {
    using VelmorandCore::LockVerdict;
    std::vector<RecentLockRow> rows;
    for (const auto& lock : locks) {
        // A lock without a verdict leaves answer empty, so its row shows no answer.
        std::optional<std::string> answer;
        // The answer as this computer words it; the phone's own button keeps the phone's wording.
        if (lock.verdict) {
            answer = std::string(*lock.verdict == LockVerdict::good
                                     ? VelmorandCore::LockNotice::walkedAwayTitle()
                                     : VelmorandCore::localized("I was still at my computer"));
        }
        // dateTime is called once per lock, and the reason and heads-up may each be absent.
        rows.push_back({.id = lock.id(),
                        .when = dateTime(lock.at),
                        .answer = std::move(answer),
                        .reason = VelmorandCore::LockExplanation::reasonSentence(lock),
                        .headsUp = VelmorandCore::LockExplanation::headsUpSentence(lock)});
    }
    return rows;
}

}  // namespace Velmorand
