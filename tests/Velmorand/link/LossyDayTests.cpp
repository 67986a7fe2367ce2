#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Velmorand/link/LockControlWorld.hpp"
#include "VelmorandCore/support/Json.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

constexpr int dayHours = 24;
constexpr Seconds hour{3600};
constexpr Seconds resumeWait{40};  // after the phone answers again, nothing from before waits longer

// The test's own dice, apart from the world's, so that the script does not move the app's draws.
class Dice final : public RandomSource {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    bool chance(int percent) { return uniform(1, 100) <= percent; }

protected:
    std::uint64_t nextWord() override {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

double seconds(ContinuousInstant instant) { return instant.time_since_epoch().count(); }

// One day of a computer and its phone, seeded: the user works near the computer with the signal
// wandering, walks away once an hour and unlocks on return, answers some lock cards, and the
// computer sleeps ten minutes once. The phone's trouble comes in spells: out of range for up to
// ten minutes during a walk-away, and stretches in which it leaves a fifth of the writes
// unanswered and answers one in twenty with ATT 224. After every second the invariants of lock
// control are checked; the first one broken ends the day.
class LossyDay : public test::LockControlRig {
public:
    explicit LossyDay(std::uint64_t seed, int hours = dayHours)
        : LockControlRig(seed), dice_(seed * 7919 + 1), hours_(hours) {}

    void run() {
        launch();
        const auto original = control->scanner().onLockCardDelivery;
        control->scanner().onLockCardDelivery = [this, original](std::uint16_t lockID, double delay) {
            deliveries_[lockID].push_back(delay);
            original(lockID, delay);
        };
        const int sleepHour = static_cast<int>(dice_.uniform(0, hours_ - 1));
        for (int h = 0; h < hours_ && ok(); ++h) runHour(h == sleepHour);
        settle();
    }

    int locks() const { return locksTaken_; }
    int hours() const { return hours_; }
    // Every lock filed got its card reported. A card the outbox gave back is held and sent again, and
    // reported again: the last report is the delay at which it went out, or -1 when it was dropped.
    void expectEveryLockReported() const {
        for (const auto& lock : control->learning().ledger().locks) {
            const auto found = deliveries_.find(lock.id());
            ASSERT_NE(found, deliveries_.end()) << "lock " << lock.id();
            for (const double delay : found->second) EXPECT_TRUE(delay >= 0 || delay == -1) << delay;
        }
    }

private:
    bool ok() const { return !::testing::Test::HasFailure(); }

    void runHour(bool withSleep) {
        const int walkAt = static_cast<int>(dice_.uniform(10 * 60, 40 * 60));
        const int awayFor = static_cast<int>(dice_.uniform(3 * 60, 12 * 60));
        const int spellAt = dice_.chance(50) ? static_cast<int>(dice_.uniform(0, 50 * 60)) : -1;
        const int spellFor = static_cast<int>(dice_.uniform(2 * 60, 10 * 60));
        const int outAt = dice_.chance(40) ? walkAt + static_cast<int>(dice_.uniform(30, 120)) : -1;
        const int outFor = static_cast<int>(dice_.uniform(60, 10 * 60));
        for (int s = 0; s < static_cast<int>(hour.count()) && ok(); ++s) {
            if (s == spellAt) startSpell();
            if (s == spellAt + spellFor) endSpell();
            if (s == outAt) phone->leaveRange();
            if (s == outAt + std::min(outFor, awayFor - 30)) phoneAnswersAgain([this] { phone->returnToRange(); });
            if (withSleep && s == 5 * 60) world.sleepFor(Seconds(600));
            const bool away = s >= walkAt && s < walkAt + awayFor;
            if (s == walkAt + awayFor) comeBack();
            wander(away);
            if (!away) idle.inputNow();
            world.runFor(Seconds(1));
            check();
        }
        if (spellAt >= 0) endSpell();
    }

    void startSpell() {
        phone->script.answerEach = [this] {
            const int roll = static_cast<int>(dice_.uniform(1, 100));
            if (roll <= 20) return SimPhone::WriteAnswer{.answered = false};
            if (roll <= 25) return SimPhone::WriteAnswer{.error = attError(224)};
            return SimPhone::WriteAnswer{};
        };
    }
    void endSpell() {
        if (phone->script.answerEach) phoneAnswersAgain([this] { phone->script.answerEach = nullptr; });
    }
    void phoneAnswersAgain(const std::function<void()>& change) {
        change();
        if (phone->inRange() && !phone->script.answerEach) resumedAt_ = seconds(world.clock().continuous());
    }

    // The signal wanders near the desk, or far from it.
    void wander(bool away) {
        rssi_ = std::clamp(rssi_ + static_cast<int>(dice_.uniform(-2, 2)), away ? -80 : -56, away ? -62 : -44);
        if (!away && rssi_ < -56) rssi_ = -50;
        if (away && rssi_ > -62) rssi_ = -66;
        phone->setRssi(rssi_);
    }

    void comeBack() {
        phoneAnswersAgain([this] { phone->returnToRange(); });
        if (session.isLocked()) session.userUnlocks();
        const auto cards = lockCards();
        if (cards.size() > answeredCards_) {
            answeredCards_ = cards.size();
            if (dice_.chance(50)) {
                const auto verdict = dice_.chance(50) ? LockVerdict::good : LockVerdict::mistake;
                phone->notify(*PresenceValue::feedback({cards.back().lockID, verdict}).encode());
            }
        }
    }

    // Ends the day with the phone near and answering, long enough for every card to be settled.
    void settle() {
        endSpell();
        comeBack();
        for (int s = 0; s < 6 * 60 && ok(); ++s) {
            wander(false);
            idle.inputNow();
            world.runFor(Seconds(1));
            check();
        }
    }

    void check() {
        const double now = seconds(world.clock().continuous());
        const auto& outbox = control->scanner().heartbeat().outbox();
        if (const auto& flying = outbox.inFlight()) {
            // The outbox is pumped once a second, so a write may overstay the reply wait by that.
            EXPECT_LE(now - seconds(flying->since), MacOutbox::replyWait.count() + 1) << at();
        }
        EXPECT_LE(outbox.unsentWarnings().size(), MacOutbox::unsentWarningLimit) << at();
        if (resumedAt_ && now - *resumedAt_ >= resumeWait.count()) {
            for (const auto& write : outbox.queued()) EXPECT_GE(seconds(write.queuedAt), *resumedAt_) << at();
            resumedAt_.reset();
        }

        const Uptime uptime = world.clock().uptime();
        auto& learning = control->learning();
        const auto within = [&](Uptime time) { return uptime - time <= Seconds(120); };
        for (const auto& record : learning.recentTrace(uptime)) EXPECT_TRUE(within(record.time)) << at();
        for (const auto& mark : learning.recentHeadsUpMarks(uptime)) EXPECT_TRUE(within(mark.time)) << at();
        for (const auto& level : learning.recentLevels(uptime)) EXPECT_TRUE(within(level.time)) << at();
        EXPECT_LE(learning.ledger().locks.size(), LockLedger::maxLocks) << at();

        // The ledger holds the latest report: the delay at which the card last went out.
        for (const auto& lock : learning.ledger().locks) {
            const auto found = deliveries_.find(lock.id());
            if (found == deliveries_.end()) continue;
            ASSERT_TRUE(lock.lockCardDelay) << "lock " << lock.id() << at();
            EXPECT_EQ(lock.lockCardDelay->count(), found->second.back()) << "lock " << lock.id() << at();
        }

        // A lock asked of the session takes within three attempts.
        for (; scanned_ < world.transcript().size(); ++scanned_) {
            const std::string& line = world.transcript()[scanned_];
            if (line.ends_with("session: lock now")) ++attempts_;
            if (line.ends_with("session: locked")) {
                attempts_ = 0;
                ++locksTaken_;
            }
        }
        EXPECT_LE(attempts_, 3) << at();
    }

    std::string at() { return " at " + std::to_string(seconds(world.clock().continuous())) + " s"; }

    Dice dice_;
    int hours_;
    int rssi_ = -50;
    std::optional<double> resumedAt_;
    std::map<std::uint16_t, std::vector<double>> deliveries_;
    std::size_t answeredCards_ = 0;
    std::size_t scanned_ = 0;
    int attempts_ = 0;
    int locksTaken_ = 0;
};

void runWholeDay(std::uint64_t seed) {
    LossyDay day(seed);
    day.run();
    day.expectEveryLockReported();
    EXPECT_GE(day.locks(), day.hours() / 2);  // the day did lock: the walk-aways are real
}

class LossyDays : public ::testing::TestWithParam<std::uint64_t> {};
class LossyDaysVolume : public ::testing::TestWithParam<std::uint64_t> {};

}  // namespace

TEST_P(LossyDays, EveryInvariantHoldsAtEverySecond) { runWholeDay(GetParam()); }

// Seven hours into seed 17's day a card goes out, the link drops before the phone answers it, and
// the card goes out again later: one lock, two reports.
INSTANTIATE_TEST_SUITE_P(Seeds, LossyDays, ::testing::Values<std::uint64_t>(17));

// Twenty whole days: a volume run with a ctest label of its own ("volume"), outside the usual suite.
TEST_P(LossyDaysVolume, EveryInvariantHoldsAtEverySecond) { runWholeDay(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, LossyDaysVolume, ::testing::Range<std::uint64_t>(1, 21));

TEST(LossyDay, TheSameSeedGivesTheSameTranscript) {
    LossyDay first(7, 3);
    first.run();
    LossyDay second(7, 3);
    second.run();
    EXPECT_EQ(first.world.transcriptText(), second.world.transcriptText());
}
