/*
 * Tests how LockLearning learns where the user sits. It samples the signal in the minute after a
 * screen unlock into a presence profile, then saves and applies that profile once the window
 * closes. It raises a not-watching note after a minute of disarmed readings and lets the user act
 * on it. At launch it seeds the profile from the feedback journal. Each test stores any earlier
 * state with storeValue before launch(), then drives LockLearning only through the records it is
 * fed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Velmorand/link/LearningWorld.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using VelmorandCore::test::at;
using Kind = DebugLogRecord::Kind;

namespace {

class LockLearningPresenceTest : public Velmorand::test::LearningWorld {
protected:
    // Records a bare event of the given kind, with no signal or phase.
    void feed(Kind kind, double time) { learning->record(DebugLogRecord(at(time), kind)); }
    // Records an RSSI reading with the same value as raw and smoothed; a nullopt value stands for
    // no signal, and the phase defaults to armed.
    void signal(double time, std::optional<double> smoothed, std::optional<Phase> phase = Phase::armed) {
        learning->record(DebugLogRecord(at(time), Kind::rssi, smoothed, smoothed, phase));
    }
    // Counts unlock samples in the saved profile, giving 0 when nothing has been saved yet.
    std::size_t storedUnlockSamples() {
        return storedValue<PresenceProfile>("presenceProfile").value_or(PresenceProfile{}).unlockSamples.size();
    }
    std::vector<std::optional<LockLearning::NotWatchingNote>> notesSeen;
    Subscription watchNotes;
    // The subscription is kept in watchNotes so the observer stays alive; every published note,
    // including a cleared one, is appended to notesSeen.
    void watchNotWatching() {
        watchNotes = learning->notWatching().observe(
            [this](const std::optional<LockLearning::NotWatchingNote>& note) { notesSeen.push_back(note); });
    }
};

// Eleven earlier samples at -60 and three new ones make the profile cap the levels.
TEST_F(LockLearningPresenceTest, TheMinuteAfterAnUnlockIsSampledThenSavedAndApplied) {
    // Seeded before launch, so the loaded profile already holds 11 samples.
    storeValue("presenceProfile", unlockSamples(-60, 11));
    launch();
    int told = 0;
    const auto watch = learning->presence().observe([&](const PresenceProfile&) { ++told; });
    // The unlock at 1000 opens the sampling window; the readings at 10, 30 and 60 s after it each
    // fall inside it.
    feed(Kind::screenUnlocked, 1000);
    for (double t : {1010.0, 1030.0, 1060.0}) signal(t, -60);
    // In memory the profile grows to 14 and observers hear once per sample, but the store still
    // holds 11: saving waits for the window to close.
    EXPECT_EQ(learning->presence().value().unlockSamples.size(), 14u);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(storedUnlockSamples(), 11u);
    EXPECT_TRUE(calls.empty());

    // At 61 s after the unlock the window has closed, so this reading is not sampled; instead the
    // profile is saved and applied, giving one "effective" call and the note below.
    signal(1061, -40);
    EXPECT_EQ(learning->presence().value().unlockSamples.size(), 14u);
    EXPECT_EQ(storedUnlockSamples(), 14u);
    EXPECT_EQ(calls, std::vector<std::string>{"effective"});
    EXPECT_EQ(lastNote(),
              "# safety: settings adjusted because the signal at your Mac was measured: lock -60 to -63 dBm, watch -54 "
              "to -60 dBm, lock after 10 to 10 s");
    signal(1062, -60);  // the window is over
    EXPECT_EQ(learning->presence().value().unlockSamples.size(), 14u);
}

TEST_F(LockLearningPresenceTest, AnUnlockWithTheSignalAwayForTwoMinutesTakesNoSample) {
    launch();
    feed(Kind::screenUnlocked, 0);
    // 120 s of ticks pass with no RSSI reading at all, so the readings that follow come too late
    // to be sampled.
    for (double t = 1; t <= 120; ++t) feed(Kind::tick, t);
    signal(121, -60);
    signal(125, std::nullopt);
    EXPECT_TRUE(learning->presence().value().unlockSamples.empty());
    EXPECT_FALSE(store->data("presenceProfile"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(LockLearningPresenceTest, ALockSleepOrLostLinkEndsSamplingWithoutSaving) {
    // Each iteration relaunches, so every ending kind starts from a fresh learning state.
    for (const Kind ending : {Kind::connectionLost, Kind::sleep, Kind::lock, Kind::screenLocked}) {
        SCOPED_TRACE(static_cast<int>(ending));
        launch();
        feed(Kind::screenUnlocked, 200);
        signal(210, -60);
        // The ending event stops sampling, so the later readings at 230 and 300 are not taken, and
        // the profile is never saved.
        feed(ending, 220);
        signal(230, -60);
        signal(300, -60);
        EXPECT_EQ(learning->presence().value().unlockSamples.size(), 1u);  // kept for the next window
        EXPECT_FALSE(store->data("presenceProfile"));
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(LockLearningPresenceTest, TheNotWatchingNoteStandsFromAMinuteDisarmed) {
    launch();
    watchNotWatching();
    // Sixty disarmed readings, at 0 through 59, span only 59 s: not yet a minute.
    for (double t = 0; t <= 59; ++t) signal(t, -62, Phase::disarmed);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    // At 60 s the stretch reaches a full minute, so the note appears. It carries the current
    // signal and the watch level in force, -54 here.
    signal(60, -62, Phase::disarmed);
    const LockLearning::NotWatchingNote note{.signal = -62, .watchLevel = -54};
    EXPECT_EQ(learning->notWatching().value(), note);
    signal(61, -62, Phase::disarmed);  // the same note again tells no one
    EXPECT_EQ(notesSeen, (std::vector<std::optional<LockLearning::NotWatchingNote>>{note}));

    // An armed reading clears the note at once.
    signal(62, -62, Phase::armed);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    signal(63, -62, Phase::disarmed);  // the count starts again
    // 122 is only 59 s after the restart at 63. At 123 the minute is complete, and the note
    // carries the latest signal, -61.
    signal(122, -62, Phase::disarmed);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    signal(123, -61, Phase::disarmed);
    EXPECT_EQ(learning->notWatching().value(), (LockLearning::NotWatchingNote{.signal = -61, .watchLevel = -54}));

    // Each of these ends the stretch: no phase, no signal, a locked screen.
    signal(124, -61, std::nullopt);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    signal(125, -61, Phase::disarmed);
    // The no-signal reading at 185 ends the stretch begun at 125. The reading at 245, though 120 s
    // after 125, does not complete a minute.
    signal(185, std::nullopt, Phase::disarmed);
    signal(245, -61, Phase::disarmed);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    // While the screen is locked, disarmed readings do not count. After the unlock at 401, the
    // readings from 402 to 462 make a full minute.
    feed(Kind::screenLocked, 246);
    signal(400, -61, Phase::disarmed);
    EXPECT_EQ(learning->notWatching().value(), std::nullopt);
    feed(Kind::screenUnlocked, 401);
    signal(402, -61, Phase::disarmed);
    signal(462, -61, Phase::disarmed);
    EXPECT_TRUE(learning->notWatching().value());
}

TEST_F(LockLearningPresenceTest, ActingOnTheNote) {
    // For each case: the signal and the stored watch and lock levels, the profile stored before
    // launch, the watch level expected afterwards, whether the change counts as manual, whether
    // the note survives, and the note text.
    struct Case {
        double signal, watch, lock;
        std::optional<PresenceProfile> presence;
        double storedWatch;
        bool manual;
        bool noteStays;
        std::string note;
    };
    // The first case drops the watch level from -54 to -64, 2 dB under the -62 signal. The second
    // has a -50 signal, above the -54 watch level, and leaves it at -54. The third stores 12
    // unlock samples at -60, so the profile caps the levels: the watch level becomes -60 through
    // an "effective" change, and the note stays.
    for (const auto& c : std::vector<Case>{
             {-62,
              -54,
              -70,
              {},
              -64,
              true,
              false,
              "# watch level set from -54 to -64 dBm because Velmorand was not watching"},
             {-50,
              -54,
              -70,
              {},
              -54,
              true,
              false,
              "# watch level set from -54 to -54 dBm because Velmorand was not watching"},
             {-58, -54, -60, unlockSamples(-60, 12), -60, false, true,
              "# safety: settings adjusted because you asked: lock -60 to -63 dBm, watch -54 to -60 dBm, lock after "
              "10 to 10 s"},
         }) {
        SCOPED_TRACE(c.signal);
        preferences.onManualEngineChange = nullptr;
        Settings stored = Settings::macDefault();
        stored.nearThreshold = c.watch;
        stored.farThreshold = c.lock;
        preferences.setEngine(stored);
        // With no profile in the case, an empty one is stored, so no earlier case's profile
        // carries over.
        storeValue("presenceProfile", c.presence.value_or(PresenceProfile{}));
        launch();
        // Readings at 0 through 60 give the full disarmed minute the note needs.
        for (double t = 0; t <= 60; ++t) signal(t, c.signal, Phase::disarmed);
        ASSERT_TRUE(learning->notWatching().value());
        // Cleared so that only the calls made by setWatchLevelFromNote are compared.
        calls.clear();
        learning->setWatchLevelFromNote();
        EXPECT_EQ(preferences.engine().value().nearThreshold, c.storedWatch);
        EXPECT_EQ(calls, c.manual ? std::vector<std::string>{"manual"} : std::vector<std::string>{"effective"});
        EXPECT_EQ(learning->notWatching().value().has_value(), c.noteStays);
        EXPECT_EQ(lastNote(), c.note);
        // A manual change restarts learning, with its baseline at the current time.
        if (c.manual) {
            EXPECT_EQ(learning->learning().value().baseline, now());  // learning restarted
        }
    }
    // A fresh launch with no disarmed readings has no note to act on.
    launch();
    calls.clear();
    learning->setWatchLevelFromNote();  // no note: nothing
    EXPECT_TRUE(calls.empty());
}

TEST_F(LockLearningPresenceTest, MistakenSignalLocksInTheJournalSeedTheProfile) {
    // Builds one journal line from a feedback verdict and a lock filed 30 s ago with the given
    // reason and smoothed signal.
    const auto line = [&](LockVerdict verdict, std::string_view reason, std::optional<double> smoothed) {
        return FeedbackRecord(verdict, 1, now(), lockOf(1, reason, smoothed)).jsonString() + "\n";
    };
    // Only mistaken locks for signalFar or adaptiveLevel that carry a smoothed signal qualify: -66
    // and -64. The non-JSON line, the blank line, the good verdict, the other reasons, the missing
    // signal and the record without a lock are all skipped.
    ASSERT_FALSE(world.files().replace(
        LockLearning::feedbackFile,
        line(LockVerdict::mistake, "signalFar", -66) + "not json\n\n" + line(LockVerdict::good, "signalFar", -90) +
            line(LockVerdict::mistake, "adaptiveLevel", -64) + line(LockVerdict::mistake, "fastDrop", -91) +
            line(LockVerdict::mistake, "idleAway", -92) + line(LockVerdict::mistake, "signalFar", std::nullopt) +
            FeedbackRecord(LockVerdict::mistake, 2, now(), std::nullopt).jsonString() + "\n"));
    launch();
    const auto& mistakes = learning->presence().value().mistakes;
    ASSERT_EQ(mistakes.size(), 2u);
    EXPECT_EQ(mistakes[0], (PresenceProfile::Sample{now() - Seconds(30), -66, std::nullopt}));
    EXPECT_EQ(mistakes[1].signal, -64);
    // The seeded profile is saved as soon as it is built.
    EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), learning->presence().value());
}

TEST_F(LockLearningPresenceTest, SeedingSavesEvenWhenNothingQualifiesButNeverOverAFullProfile) {
    // A fastDrop mistake does not qualify, yet an empty profile is still saved.
    ASSERT_FALSE(world.files().replace(
        LockLearning::feedbackFile,
        FeedbackRecord(LockVerdict::mistake, 1, now(), lockOf(1, "fastDrop", -66)).jsonString() + "\n"));
    launch();
    EXPECT_EQ(storedValue<PresenceProfile>("presenceProfile"), PresenceProfile{});

    // With enough unlock samples to cap the lock level the journal is not read.
    ASSERT_FALSE(world.files().replace(
        LockLearning::feedbackFile,
        FeedbackRecord(LockVerdict::mistake, 1, now(), lockOf(1, "signalFar", -66)).jsonString() + "\n"));
    // Twelve unlock samples make the profile full, so the journal is not read and no mistakes are
    // seeded.
    storeValue("presenceProfile", unlockSamples(-60, 12));
    launch();
    EXPECT_TRUE(learning->presence().value().mistakes.empty());

    // A journal that cannot be read as text saves nothing.
    store->remove("presenceProfile");
    // Bytes that do not read as text leave nothing saved.
    ASSERT_FALSE(world.files().replace(LockLearning::feedbackFile, "\xff\xfe"));
    launch();
    EXPECT_FALSE(store->data("presenceProfile"));
}

}  // namespace
