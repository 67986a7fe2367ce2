// The user's report of a lock that did not happen: the last two minutes replayed against the
// stored settings, the suggestion journaled and offered, and its levels applied or set back.

#include <optional>
#include <variant>

#include "Velmorand/link/LinkSupport.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "VelmorandCore/engine/MissedLockReport.hpp"

namespace Velmorand {

using LinkSupport::wholeNumber;
using VelmorandCore::LockSuggestion;
using VelmorandCore::Settings;

namespace {

// The lock and watch levels a suggestion offers; none for a suggestion without levels.
std::optional<Settings> withSuggestedLevels(const LockSuggestion& suggestion, Settings settings) {
    if (const auto* raise = std::get_if<LockSuggestion::Raise>(&suggestion.value)) {
        settings.farThreshold = raise->to;
        settings.nearThreshold = raise->watch;
        return settings;
    }
    if (const auto* tooHigh = std::get_if<LockSuggestion::WatchLevelTooHigh>(&suggestion.value)) {
        settings.farThreshold = tooHigh->lock;
        settings.nearThreshold = tooHigh->watch;
        return settings;
    }
    return std::nullopt;
}

}  // namespace

// Judged at the stored settings, not the levels in force: those are the ones the user can change.
void LockLearning::reportMissedLock() {
    const Uptime now = ports_.clock.uptime();
    const Settings settings = ports_.preferences.engine().value();
    const LockSuggestion suggestion(trace_.records(memorySpan, now), settings);
    const VelmorandCore::MissedLockReport report(ports_.clock.wall(), settings, suggestion.text(),
                                                 trace_.window(memorySpan, now));
    appendJSONLine(report.jsonString(), missedFile);
    writeNote("missed lock reported: " + suggestion.text());
    missedResult_.set(MissedLockResult{.suggestion = suggestion, .appliedBefore = std::nullopt});
}

// Stored as the user's own change, so the manual-change steps run.
void LockLearning::applySuggestedLevels() {
    const auto result = missedResult_.value();
    if (!result || result->appliedBefore) return;
    const Settings before = ports_.preferences.engine().value();
    const auto after = withSuggestedLevels(result->suggestion, before);
    if (!after) return;
    ports_.preferences.setEngine(*after);
    missedResult_.set(MissedLockResult{.suggestion = result->suggestion, .appliedBefore = before});
    writeNote("levels set after a report: lock " + wholeNumber(before.farThreshold) + " to " +
              wholeNumber(after->farThreshold) + " dBm, watch " + wholeNumber(before.nearThreshold) + " to " +
              wholeNumber(after->nearThreshold) + " dBm");
}

// All six values come back, also those the user changed since the levels were applied.
void LockLearning::setLevelsBack() {
    const auto result = missedResult_.value();
    if (!result || !result->appliedBefore) return;
    const Settings restored = *result->appliedBefore;
    ports_.preferences.setEngine(restored);
    missedResult_.set(MissedLockResult{.suggestion = result->suggestion, .appliedBefore = std::nullopt});
    writeNote("levels set back: lock " + wholeNumber(restored.farThreshold) + " dBm, watch " +
              wholeNumber(restored.nearThreshold) + " dBm");
}

void LockLearning::dismissMissedResult() { missedResult_.set(std::nullopt); }

}  // namespace Velmorand
