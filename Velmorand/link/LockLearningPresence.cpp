// The presence profile fed from the engine's signal records: samples right after an unlock,
// the note that the engine was not watching, and the mistakes seeded from the journal.

#include <algorithm>
#include <cmath>

#include "Velmorand/link/LinkSupport.hpp"
#include "Velmorand/link/LockLearning.hpp"
#include "VelmorandCore/engine/Journal.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

using LinkSupport::wholeNumber;
using VelmorandCore::DebugLogRecord;
using VelmorandCore::PresenceProfile;

namespace {

constexpr VelmorandCore::Seconds notWatchingAfter{60};
constexpr double noteWatchMargin = 2;       // dB the watch level goes under the measured signal
constexpr double noteWatchAboveLock = 2.5;  // dB the new watch level must stay above the lock level

}  // namespace

void LockLearning::sampleUnlockSignal(const DebugLogRecord& record) {
    if (!unlockedAt_ || !record.smoothed) return;
    if (record.time - *unlockedAt_ <= PresenceProfile::unlockSpan) {
        const Date now = ports_.clock.wall();
        presence_.modify([&](PresenceProfile& presence) { presence.recordUnlock(now, *record.smoothed); });
        ++unsavedPresence_;
        return;
    }
    // Sampling stays armed without samples, until a lock, sleep or lost link ends it.
    if (unsavedPresence_ == 0) return;
    unlockedAt_.reset();
    unsavedPresence_ = 0;
    savePresence();
    applyLevels("the signal at your Mac was measured", std::nullopt);
}

void LockLearning::updateNotWatching(const DebugLogRecord& record) {
    if (screenLocked_ || record.phase != VelmorandCore::Phase::disarmed || !record.smoothed) {
        disarmedSince_.reset();
        notWatching_.set(std::nullopt);
        return;
    }
    if (!disarmedSince_) disarmedSince_ = record.time;
    if (record.time - *disarmedSince_ < notWatchingAfter) return;
    notWatching_.set(NotWatchingNote{.signal = *record.smoothed, .watchLevel = effectiveSettings().nearThreshold});
}

void LockLearning::setWatchLevelFromNote() {
    const auto note = notWatching_.value();
    if (!note) return;
    auto settings = ports_.preferences.engine().value();
    const double watch = settings.nearThreshold;
    const double candidate = std::min(std::floor(note->signal - noteWatchMargin), watch);
    if (!(candidate - settings.farThreshold > noteWatchAboveLock)) {
        applyLevels("you asked", std::nullopt);
        return;
    }
    // Stored as the user's own change, so the manual-change steps run, even for an equal level.
    settings.nearThreshold = candidate;
    ports_.preferences.setEngine(settings);
    notWatching_.set(std::nullopt);
    writeNote("watch level set from " + wholeNumber(watch) + " to " + wholeNumber(candidate) +
              " dBm because Velmorand was not watching");
}

// Only while too few unlock samples limit the lock level. Seeded samples carry no lock id, so
// undoing a nudge never removes them.
void LockLearning::seedPresenceFromJournal() {
    const Date now = ports_.clock.wall();
    if (presence_.value().lockLevelCeiling(now)) return;
    const auto text = ports_.files.read(feedbackFile);
    if (!text || !VelmorandCore::isValidUtf8(text.value())) return;
    presence_.modify([&](PresenceProfile& presence) {
        for (const auto& entry : VelmorandCore::Journal::readFeedback(text.value())) {
            if (entry.verdict != VelmorandCore::LockVerdict::mistake || !entry.lock || !entry.lock->smoothed) continue;
            const auto reason = entry.lock->reason.lockReason();
            if (reason != VelmorandCore::LockReason::signalFar && reason != VelmorandCore::LockReason::adaptiveLevel)
                continue;
            presence.recordMistake(entry.lock->at, std::nullopt, *entry.lock->smoothed);
        }
    });
    savePresence();
}

}  // namespace Velmorand
