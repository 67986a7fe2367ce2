#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Velmorand/link/LockControlWorld.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/MacSettingsState.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"
#include "VelmorandCore/support/Json.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using Velmorand::test::hexID;

namespace {

// Lock control with the desktop's heads-up card: the warnings the phone and the card get
// before a lock, and what becomes of them.
class LockControlHeadsUp : public test::LockControlWorld {
protected:
    std::vector<HeadsUpMessage> headsUps() const {
        std::vector<HeadsUpMessage> found;
        for (const auto& write : phone->received()) {
            if (const auto* message = std::get_if<HeadsUpMessage>(&write.message)) found.push_back(*message);
        }
        return found;
    }
    std::uint16_t warnedID() const {
        const auto all = headsUps();
        const auto warning = std::find_if(all.begin(), all.end(), [](const HeadsUpMessage& message) {
            return message.kind == HeadsUpMessage::Kind::warning;
        });
        return warning == all.end() ? 0 : warning->id;
    }
    // Walks away until the phone got a warning, at most `span`.
    void walkAwayUntilWarned(Seconds span = Seconds(30)) {
        phone->setRssi(-61);
        for (Seconds at{0}; at < span && !card.showing(); at += Seconds(1)) world.runFor(Seconds(1));
        ASSERT_TRUE(card.showing());
        ASSERT_NE(warnedID(), 0);
    }
    std::string diagnosticsLines(std::string_view event) {
        std::string found;
        std::istringstream lines(file(DiagnosticsLog::fileName));
        for (std::string line; std::getline(lines, line);) {
            if (line.find(event) != std::string::npos) found += line + "\n";
        }
        return found;
    }
    std::size_t diagnosticsCount(std::string_view event) {
        const std::string lines = diagnosticsLines(event);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    }
};

}  // namespace

// The phone and the card hear of the lock before it comes, and the lock that follows carries
// the warning's lead into what learning keeps.
TEST_F(LockControlHeadsUp, AWalkAwayWarnsThePhoneAndTheCardAtLeastTenSecondsBeforeTheLock) {
    launch();
    workNear(Seconds(60));
    const auto leftAt = mark();
    walkAway(Seconds(60));

    const std::uint16_t id = warnedID();
    ASSERT_NE(id, 0);
    EXPECT_EQ(linesWith("phone Phone got heads-up", leftAt).at(0), "phone Phone got heads-up 0C 01 01 " + hexID(id));
    EXPECT_EQ(diagnosticsCount("heads-up sent"), 1u);
    const auto warnedAt = timeOf("phone Phone got heads-up 0C 01 01", leftAt);
    const auto lockedAt = timeOf("session: lock now", leftAt);
    ASSERT_TRUE(warnedAt && lockedAt);
    EXPECT_GE(*lockedAt - *warnedAt, 10);
    EXPECT_EQ(timeOf("card: show", leftAt), warnedAt);
    EXPECT_EQ(linesWith("card: hide", leftAt).size(), 1u);

    EXPECT_TRUE(control->lock().lastOutcome().value().value_or("").ends_with("Locked with the session lock."));
    ASSERT_EQ(lockCards().size(), 1u);
    const std::uint16_t lockID = lockCards()[0].lockID;
    EXPECT_EQ(linesWith("phone Phone got locked", leftAt),
              std::vector<std::string>{"phone Phone got locked 02 01 " + hexID(lockID) + " 44 65 73 6B"});
    const Json locks = fileJson(LockLearning::ledgerFile)["locks"];
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0]["reason"], "signalFar");
    EXPECT_EQ(locks[0]["lockCardDelay"], 0);
    EXPECT_GE(locks[0]["headsUpLead"].get<double>(), 10);
}
// The user is back at the desk 2 s after the card showed and presses it: the phone hears the
// warning is off, no lock comes, and the warning is filed as a mistake once.
TEST_F(LockControlHeadsUp, ThePressOnTheCardTakesTheWarningBackAndFilesAMistake) {
    launch();
    workNear(Seconds(60));
    const auto leftAt = mark();
    walkAwayUntilWarned();
    const std::uint16_t id = warnedID();
    world.runFor(Seconds(2));
    idle.inputNow();
    control->headsUpCard().handleImHere();
    workNear(Seconds(60));

    EXPECT_EQ(linesWith("phone Phone got heads-up", leftAt),
              (std::vector<std::string>{"phone Phone got heads-up 0C 01 01 " + hexID(id),
                                        "phone Phone got heads-up 0C 01 02 " + hexID(id)}));
    EXPECT_EQ(linesWith("card: hide", leftAt).size(), 1u);
    EXPECT_TRUE(linesWith("session: lock", leftAt).empty());
    EXPECT_EQ(diagnosticsCount("lock decided"), 0u);
    const Json locks = fileJson(LockLearning::ledgerFile)["locks"];
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0]["verdict"], 1);  // a mistake
    const std::string journal = file(LockLearning::feedbackFile);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1);
}

// The computer sleeps for ten minutes while a warning stands and wakes with the phone near: the
// phone heard the computer stand down before the sleep, no lock comes, and the take-back
// reaches the phone over the link made after the wake.
TEST_F(LockControlHeadsUp, ASleepDuringAWarningTakesItBackOnceThePhoneIsThereAgain) {
    launch();
    workNear(Seconds(60));
    const auto leftAt = mark();
    walkAwayUntilWarned();
    const std::uint16_t id = warnedID();
    world.sleepFor(Seconds(600));
    workNear(Seconds(60));

    const auto sleptAt = timeOf("will sleep", leftAt);
    const auto standDownAt = timeOf("phone Phone got heartbeat 00", leftAt);
    const auto asleepAt = timeOf("asleep for", leftAt);
    ASSERT_TRUE(sleptAt && standDownAt && asleepAt);
    EXPECT_TRUE(*sleptAt <= *standDownAt && *standDownAt <= *asleepAt);
    EXPECT_TRUE(linesWith("session: lock", leftAt).empty());
    EXPECT_EQ(diagnosticsCount("heads-up taken back"), 1u);
    EXPECT_FALSE(card.showing());
    const auto reconnected = find("phone Phone connected", leftAt);
    ASSERT_TRUE(reconnected);
    EXPECT_EQ(linesWith("phone Phone got heads-up", *reconnected),
              std::vector<std::string>{"phone Phone got heads-up 0C 01 02 " + hexID(id)});
}

// The phone's app was force-quit: iOS answers every write for it with ATT 224. The computer
// says so at most once a minute and calls the link unresponsive, yet a walk-away still locks.
TEST_F(LockControlHeadsUp, AForceQuitAppIsReportedOnceAMinuteAndAWalkAwayStillLocks) {
    launch();
    workNear(Seconds(60));
    const auto quitAt = mark();
    phone->script.writeError = attError(224);
    workNear(Seconds(150));
    walkAway(Seconds(60));

    const std::string refusals = diagnosticsLines("iPhone app did not answer: iOS replied for it");
    EXPECT_EQ(std::count(refusals.begin(), refusals.end(), '\n'), 4);  // 210 s of refusals
    EXPECT_NE(refusals.find("code=224"), std::string::npos);
    std::istringstream lines(refusals);
    std::vector<std::string> minutes;  // the lines' times to the minute
    for (std::string line; std::getline(lines, line);) minutes.push_back(line.substr(0, 16));
    EXPECT_EQ(std::unique(minutes.begin(), minutes.end()), minutes.end());

    const auto firstRefusal = timeOf("phone Phone got", quitAt);
    const auto unresponsiveAt = timeOf("link state confirming -> unresponsive", quitAt);
    ASSERT_TRUE(firstRefusal && unresponsiveAt);
    EXPECT_NEAR(*unresponsiveAt - *firstRefusal, 20, 2);
    EXPECT_EQ(linesWith("session: lock", quitAt), (std::vector<std::string>{"session: lock now", "session: locked"}));
    EXPECT_EQ(fileJson(LockLearning::ledgerFile)["locks"][0]["reason"], "signalFar");
}

// A seated user whose phone reads ever weaker over ten days presses "I'm here" on every
// warning, from -70 down to -105 dBm. The lock level follows those presses down but stops at
// -90, where a reading can still reach it: a walk-away to -95 locks by the far rule alone.
TEST_F(LockControlHeadsUp, PressesAtEverWeakerSignalsStopTheLockLevelAtMinusNinety) {
    {  // the other rules switched off, so that only the far rule can lock
        auto store = world.openKeyValueStore();
        for (const char* key : {"adaptiveLockEnabled", "fastDropEnabled", "idleRuleEnabled"})
            setBool(*store, key, false);
        world.runDue();
    }
    launch();
    const auto storedLevels = [this] {
        const Json stored = storedJson("engineSettings");
        return std::pair(stored["farThreshold"].get<double>(), stored["nearThreshold"].get<double>());
    };
    // The computer wakes from the night and the user sits down with the phone near; true once
    // the engine watches.
    const auto startDay = [this] {
        world.sleepFor(Seconds(16 * 3600));
        phone->setRssi(-50);
        const auto armed = [this] { return control->scanner().monitor().status().value().phase == Phase::armed; };
        for (int second = 0; second < 120 && !armed(); ++second) world.runFor(Seconds(1));
        return armed();
    };

    // The phone's reading only sinks: it follows the drift, and where the computer no longer
    // warns at it, it sinks a decibel a second until it does, as a seated user's weakest reading
    // finds the learned level.
    constexpr int days = 10, pressesPerDay = 20, presses = days * pressesPerDay, weakest = -105;
    int reading = -70;
    double lowestStored = storedLevels().first;
    for (int day = 0; day < days; ++day) {
        ASSERT_TRUE(startDay());
        for (int i = 0; i < pressesPerDay; ++i) {
            const int press = day * pressesPerDay + i;
            reading = std::min(reading, -70 - static_cast<int>(std::lround(35.0 * press / (presses - 1))));
            phone->setRssi(reading);
            for (int second = 0; !card.showing(); ++second) {
                ASSERT_LT(second, 60) << "no warning for press " << press << " at " << reading << " dBm";
                if (second >= 15 && reading > weakest) phone->setRssi(--reading);
                world.runFor(Seconds(1));
            }
            world.runFor(Seconds(1));  // a press in the card's first half second is not taken
            control->headsUpCard().handleImHere();
            lowestStored = std::min(lowestStored, storedLevels().first);
        }
    }
    EXPECT_TRUE(linesWith("session: lock").empty());
    EXPECT_EQ(lowestStored, -90);
    EXPECT_EQ(storedLevels(), std::pair(-90.0, -87.0));

    ASSERT_TRUE(startDay());
    const auto leftAt = mark();
    walkAway(Seconds(40), -95);
    EXPECT_EQ(linesWith("session: lock", leftAt), (std::vector<std::string>{"session: lock now", "session: locked"}));
    EXPECT_EQ(diagnosticsCount("lock decided"), 1u);
    EXPECT_NE(diagnosticsLines("lock decided").find(" reason=signalFar "), std::string::npos);

    const auto askedAt = phone->received().size();
    fromPhone(PresenceValue::request({1, SettingsRequest::Kind::refresh()}));
    std::vector<std::int64_t> levels;
    for (auto i = askedAt; i < phone->received().size(); ++i) {
        if (const auto* state = std::get_if<MacSettingsState>(&phone->received()[i].message))
            levels.push_back(state->lockLevel);
    }
    EXPECT_EQ(levels, std::vector<std::int64_t>{-90});
}
