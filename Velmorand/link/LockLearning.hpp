#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/FileStore.hpp"
#include "Platform/RandomSource.hpp"
#include "Velmorand/link/AppLogs.hpp"
#include "Velmorand/link/LockLearningHooks.hpp"
#include "Velmorand/link/LockSnapshot.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/engine/AdaptiveLockLine.hpp"
#include "VelmorandCore/engine/DebugLogRecord.hpp"
#include "VelmorandCore/engine/FastDropState.hpp"
#include "VelmorandCore/engine/FeedbackRecord.hpp"
#include "VelmorandCore/engine/IdleLockState.hpp"
#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/engine/LockLedger.hpp"
#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/SensitivityLearning.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/SignalTrace.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"
#include "VelmorandCore/reports/LockSuggestion.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace Velmorand {

// The keeper of what the app has learned about where its user is: the sensitivity learning,
// the presence profile, the fast-drop and idle rules, the adaptive lock line and the ledger of
// recent locks, all kept between launches, with a short memory of engine records and marks.
// Every change is stored when it happens; nothing is flushed at quit.
class LockLearning final : public LockLearningHooks {
public:
    template <class T>
    using Observable = VelmorandCore::Observable<T>;
    using Uptime = VelmorandCore::Uptime;
    using Date = VelmorandCore::Date;

    static constexpr VelmorandCore::Seconds memorySpan{120};  // of records, marks and automatic locks

    // The engine stayed disarmed at this signal while the user worked at the unlocked computer.
    struct NotWatchingNote {
        double signal = 0;      // dBm, smoothed
        double watchLevel = 0;  // dBm, in force then
        bool operator==(const NotWatchingNote&) const = default;
    };

    struct MissedLockResult {
        VelmorandCore::LockSuggestion suggestion;
        std::optional<VelmorandCore::Settings> appliedBefore;  // the stored settings before it was applied
        bool operator==(const MissedLockResult&) const = default;
    };

    // All of it outlives the learning. The files lie in the app folder beside the debug log.
    struct Ports {
        Clock& clock;
        RandomSource& random;
        VelmorandCore::KeyValueStore& defaults;
        FileStore& files;
        Preferences& preferences;
        DebugLogWriter& debugLog;
        Diagnostics& diagnostics;
    };

    static constexpr std::string_view ledgerFile = "recent-locks.json";
    static constexpr std::string_view feedbackFile = "lock-feedback.jsonl";
    static constexpr std::string_view missedFile = "missed-locks.jsonl";

    // Loads the learned state; undecodable values load as defaults.
    explicit LockLearning(Ports ports);
    LockLearning(const LockLearning&) = delete;
    LockLearning& operator=(const LockLearning&) = delete;

    const Observable<VelmorandCore::SensitivityLearning>& learning() const { return learning_; }
    const Observable<std::optional<MissedLockResult>>& missedResult() const { return missedResult_; }
    const Observable<VelmorandCore::PresenceProfile>& presence() const { return presence_; }
    const VelmorandCore::PresenceProfile& presenceProfile() const override { return presence_.value(); }
    const Observable<std::optional<NotWatchingNote>>& notWatching() const { return notWatching_; }
    const Observable<VelmorandCore::FastDropState>& fastDropState() const { return fastDropState_; }
    const Observable<VelmorandCore::IdleLockState>& idleLockState() const { return idleLockState_; }

    const VelmorandCore::SignalTrace& trace() const { return trace_; }
    const VelmorandCore::LockLedger& ledger() const { return ledger_; }
    const std::vector<Uptime>& automaticLockTimes() const { return automaticLockTimes_; }
    const std::optional<VelmorandCore::AdaptiveLockLine>& adaptiveLine() const { return adaptiveLine_; }

    VelmorandCore::Callback<void(std::uint16_t)> sendAck;
    VelmorandCore::Callback<void(const VelmorandCore::MacOutcomeMessage&)> sendOutcome;
    VelmorandCore::Callback<void(VelmorandCore::LockVerdict, Date)> onVerdict;
    // The levels in force or a learned rule may have changed.
    VelmorandCore::Callback<void()> onEffectiveSettingsChange;

    // Levels in force and learned state (LockLearning.cpp).
    VelmorandCore::Settings effectiveSettings() const override;
    // Writes the levels in force into the stored settings when they differ, as a nudge that
    // retracts `lockID`.
    void applyLevels(std::string_view reason, std::optional<std::uint16_t> lockID);
    // The adaptive lock level at `now`; none while the usual signal is unknown.
    std::optional<double> refreshAdaptiveLockLine(Date now) override;
    void appendJSONLine(std::string_view line, std::string_view file);
    void writeNote(std::string_view text);

    // Presence (LockLearningPresence.cpp): the settings view's button on the not-watching note.
    void setWatchLevelFromNote();

    // Missed-lock reports (LockLearningReports.cpp): the settings view's report button and the
    // buttons of its result.
    void reportMissedLock();
    void applySuggestedLevels();
    void setLevelsBack();
    void dismissMissedResult();

    // Records, marks and the ledger (LockLearningRecords.cpp).
    void record(const VelmorandCore::DebugLogRecord& record);
    void noteAutomaticLock(Uptime time);
    bool wasAutomaticLock(Uptime time) const;
    void addHeadsUpMark(HeadsUpMark::Kind kind, Uptime time) override;
    void addLevelMark(const LevelMark& mark) override;
    std::vector<HeadsUpMark> recentHeadsUpMarks(Uptime now) const;
    std::vector<LevelMark> recentLevels(Uptime now) const;
    std::vector<VelmorandCore::DebugLogRecord> recentTrace(Uptime now) const;
    std::vector<VelmorandCore::DebugLogRecord> recentScreenEvents(Uptime now) const;
    std::uint16_t recordLock(const LockSnapshot& snapshot) override;
    // `delay` until the phone had the lock card; -1 s when the card expired undelivered.
    void updateLedgerEntry(std::uint16_t lockID, VelmorandCore::Seconds delay);
    std::vector<VelmorandCore::LockContext> ledgerLocks(std::size_t count) const;
    std::optional<VelmorandCore::LockContext> latestLock(Date date) const;
    std::string lockTrace(const VelmorandCore::Status& status, Uptime now) const override;

    // Answers from the phone and undo (LockAnswers.cpp).
    void handleFeedback(std::uint16_t lockID, VelmorandCore::LockVerdict verdict) override;
    void keepChange(std::uint16_t lockID);
    bool undoWarningChange(std::uint16_t lockID);
    std::optional<VelmorandCore::SensitivityLearning::Nudge> undoableNudge() const;
    std::optional<VelmorandCore::IdleLockState::Adjustment> undoableIdleAdjustment() const;
    void undoLastNudge();
    void undoLearnedChange();
    // The idle rule's adjustment alone, whatever else could be undone; learning goes on.
    void undoIdleAdjustment();
    bool hasUndoableChange() const;
    std::optional<Date> learnedChangeAt() const;
    std::optional<std::uint16_t> learnedChangeLockID() const;
    // Run in this order whenever the user stores the engine settings by hand.
    void restartLearning();
    void lockDistanceSetByHand();

private:
    void saveLearning() const;
    void savePresence() const;
    void saveFastDropState() const;
    void saveIdleLockState() const;
    void saveLedger();
    // Stores settings that learning chose, so the preferences do not take them for the user's.
    void storeLearnedSettings(const VelmorandCore::Settings& settings);
    void effectiveSettingsChanged();

    void sampleUnlockSignal(const VelmorandCore::DebugLogRecord& record);
    void updateNotWatching(const VelmorandCore::DebugLogRecord& record);
    void seedPresenceFromJournal();

    VelmorandCore::FeedbackOutcome applyFeedbackLearning(const VelmorandCore::FeedbackRecord& record, Date now);
    // The rule steps of a mistaken lock; gives the raise in dB that a rule took.
    double learnFromMistake(const VelmorandCore::LockContext& lock, double smoothed, Date now);

    Ports ports_;
    Observable<VelmorandCore::SensitivityLearning> learning_;
    Observable<std::optional<MissedLockResult>> missedResult_;
    Observable<VelmorandCore::PresenceProfile> presence_;
    Observable<std::optional<NotWatchingNote>> notWatching_;
    Observable<VelmorandCore::FastDropState> fastDropState_;
    Observable<VelmorandCore::IdleLockState> idleLockState_;

    VelmorandCore::SignalTrace trace_;
    VelmorandCore::LockLedger ledger_;
    std::optional<Uptime> unlockedAt_;
    std::vector<Uptime> automaticLockTimes_;
    std::vector<LevelMark> levelHistory_;
    std::optional<VelmorandCore::AdaptiveLockLine> adaptiveLine_;
    std::vector<HeadsUpMark> headsUpMarks_;
    bool screenLocked_ = false;
    int unsavedPresence_ = 0;
    std::optional<Uptime> disarmedSince_;
};

}  // namespace Velmorand
