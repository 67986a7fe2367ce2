#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/sim/SimCardWindow.hpp"
#include "Velmorand/link/HeadsUpCardController.hpp"
#include "Velmorand/link/HeadsUpWorld.hpp"

using namespace Velmorand;
using VelmorandCore::HeadsUpAnswer;
using VelmorandCore::LockVerdict;

namespace {

using HeadsUpAnswersTest = test::HeadsUpWorld;

TEST_F(HeadsUpAnswersTest, AWarningIsTakenBackWhenTheSignalRecoversAndALateStillHereStillCounts) {
    armNear();
    const std::uint16_t id = fadeUntilWarned();
    EXPECT_EQ(learning.filed.size(), 0u);
    world.runFor(Seconds(2));
    for (int i = 0; i < 10 && headsUps.back().kind == HeadsUpMessage::Kind::warning; ++i) second(-55);
    EXPECT_EQ(lastFrame(), "0C 01 02 " + idBytes(id));
    const auto line = lastLine("heads-up taken back");
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)[2], (std::pair<std::string, std::string>{"phase", "armed"}));
    EXPECT_EQ((*line)[0].second.back(), 's');
    EXPECT_EQ(markKinds().back(), MarkKind::takenBack);
    EXPECT_EQ(coordinator->card().value(), std::nullopt);
    EXPECT_EQ(monitor.warningSentAt().value(), std::nullopt);

    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::stillHere, id, true);
    EXPECT_EQ(logs.notes.back(), "# heads-up: still at my Mac, counted for the warning that had already ended");
    ASSERT_EQ(learning.filed.size(), 1u);
    EXPECT_EQ(learning.filed[0].reason, "earlyWarning");
    EXPECT_EQ(learning.feedback, (std::vector<std::pair<std::uint16_t, LockVerdict>>{{100, LockVerdict::mistake}}));
    EXPECT_EQ(lastFrame(), "0C 01 03 " + idBytes(id));
    // The same answer again is merged, and the snapshot is not filed twice.
    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::stillHere, id, true);
    EXPECT_EQ(learning.filed.size(), 1u);
}

TEST_F(HeadsUpAnswersTest, StillHereFromThePhoneFilesTheWarningAsAMistakeAndHidesTheCard) {
    armNear();
    const std::uint16_t id = fadeUntilWarned();
    ASSERT_TRUE(coordinator->card().value());
    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::stillHere, id, true);
    EXPECT_EQ(lastFrame(), "0C 01 03 " + idBytes(id));
    EXPECT_EQ(logs.notes.back(), "# heads-up: still at my Mac");
    ASSERT_EQ(learning.filed.size(), 1u);
    EXPECT_EQ(learning.filed[0].smoothed, monitor.status().value().smoothedRSSI);
    EXPECT_EQ(learning.feedback, (std::vector<std::pair<std::uint16_t, LockVerdict>>{{100, LockVerdict::mistake}}));
    EXPECT_EQ(engineRecords.back(), DebugLogRecord::Kind::stillHere);
    EXPECT_EQ(coordinator->card().value(), std::nullopt);

    const auto sent = headsUps.size();
    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::stillHere, id, true);
    EXPECT_EQ(logs.notes.back(), "# heads-up: same answer again, merged");
    EXPECT_EQ(headsUps.size(), sent + 1);
    EXPECT_EQ(lastFrame(), "0C 01 03 " + idBytes(id));
    EXPECT_EQ(learning.feedback.size(), 1u);
}

TEST_F(HeadsUpAnswersTest, AnswersThatCannotBeUsedOnlyReplyToThePhone) {
    armNear();
    const std::uint16_t id = fadeUntilWarned();
    struct Case {
        HeadsUpAnswer answer;
        std::uint16_t id;
        bool fromPhone;
        std::string note;
        std::optional<HeadsUpMessage::Kind> reply;
    };
    const Case rows[] = {
        {HeadsUpAnswer::stillHere, static_cast<std::uint16_t>(id + 100), true,
         "heads-up answer not used: too late or not for a warning the Mac knows", HeadsUpMessage::Kind::ignored},
        {HeadsUpAnswer::stillHere, static_cast<std::uint16_t>(id + 100), false,
         "heads-up answer not used: too late or not for a warning the Mac knows", std::nullopt},
        {HeadsUpAnswer::pause, id, true, "heads-up: pause for an hour", HeadsUpMessage::Kind::answered},
        {HeadsUpAnswer::lockNow, id, true,
         "heads-up: a different answer had already been used, this one dropped quietly",
         HeadsUpMessage::Kind::answered},
        {HeadsUpAnswer::lockNow, id, false,
         "heads-up: a different answer had already been used, this one dropped quietly", std::nullopt},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.note);
        const auto before = headsUps.size();
        const auto notesBefore = logs.notes.size();
        coordinator->handleHeadsUpAnswer(row.answer, row.id, row.fromPhone);
        EXPECT_NE(
            std::find(logs.notes.begin() + static_cast<std::ptrdiff_t>(notesBefore), logs.notes.end(), "# " + row.note),
            logs.notes.end());
        if (row.reply) {
            EXPECT_EQ(lastFrame(), frame(*row.reply, row.id));
        } else {
            EXPECT_EQ(headsUps.size(), before);
        }
    }
    // The pause is the phone's, for an hour, and nothing was filed.
    EXPECT_TRUE(coordinator->pause().value().isPaused);
    EXPECT_EQ(coordinator->pause().value().initiator, VelmorandCore::PauseInitiator::phone);
    EXPECT_TRUE(learning.filed.empty());
    EXPECT_EQ(session.lockActions(), 0);
}

TEST_F(HeadsUpAnswersTest, DontLockThisTimePausesUntilTheUserIsBack) {
    armNear();
    const std::uint16_t id = fadeUntilWarned();
    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::dontLockThisTime, id, true);
    EXPECT_EQ(lastFrame(), "0C 01 03 " + idBytes(id));
    EXPECT_NE(std::find(logs.notes.begin(), logs.notes.end(), "# heads-up: don't lock this time"), logs.notes.end());
    const auto pause = coordinator->pause().value();
    EXPECT_TRUE(pause.isPaused);
    EXPECT_TRUE(pause.endsWhenBack);
    EXPECT_EQ(pause.initiator, VelmorandCore::PauseInitiator::phone);
    EXPECT_TRUE(learning.filed.empty());
    EXPECT_EQ(coordinator->card().value(), std::nullopt);

    // Back near for the arm delay: the tick ends the pause.
    for (int i = 0; i < 8 && coordinator->pause().value().isPaused; ++i) second(-55);
    EXPECT_FALSE(coordinator->pause().value().isPaused);
}

TEST_F(HeadsUpAnswersTest, LockNowFromThePhoneFilesTheWarningAsRightAndLocks) {
    armNear();
    const std::uint16_t id = fadeUntilWarned();
    coordinator->handleHeadsUpAnswer(HeadsUpAnswer::lockNow, id, true);
    EXPECT_EQ(lastFrame(), "0C 01 03 " + idBytes(id));
    EXPECT_EQ(learning.feedback, (std::vector<std::pair<std::uint16_t, LockVerdict>>{{100, LockVerdict::good}}));
    world.runFor(Seconds(5));
    EXPECT_EQ(messageOf(status()), "Lock now. Locked with the session lock.");
    EXPECT_EQ(automaticLocks, 0);
}

// The card on the desktop through its controller and window, and its "I'm here" button.
class HeadsUpCardTest : public test::HeadsUpWorld {
protected:
    SimCardWindow window{world};
    std::unique_ptr<HeadsUpCardController> controller;

    void SetUp() override {
        HeadsUpWorld::SetUp();
        controller = std::make_unique<HeadsUpCardController>(HeadsUpCardController::Ports{
            .card = coordinator->card(),
            .stillHere = [this] { coordinator->stillHereFromMacCard(); },
            .window = window,
            .clock = world.clock(),
            .loop = world.loop(),
            .diagnostics = logs,
        });
    }
    // Readings under the warning level with a tick each, until the card shows at a tick.
    void showCard() {
        for (int i = 0; i < 30 && !window.showing(); ++i) {
            world.runFor(Seconds(1));
            monitor.handle(Event::rssi(-72));
            tick();
        }
        ASSERT_TRUE(window.showing());
    }
    std::vector<std::string> cardLines() const {
        std::vector<std::string> lines;
        for (const auto& line : world.transcript()) {
            if (line.find(") card: ") != std::string::npos) lines.push_back(line.substr(line.find(") card: ") + 2));
        }
        return lines;
    }
};

TEST_F(HeadsUpCardTest, APressCountsOnlyHalfASecondAfterTheCardShowed) {
    armNear();
    showCard();
    const std::uint16_t id = lastWarningID().value_or(0);
    const auto sent = headsUps.size();

    world.runFor(Seconds(0.3));
    controller->handleImHere();
    EXPECT_EQ(headsUps.size(), sent);
    EXPECT_TRUE(window.showing());
    EXPECT_TRUE(learning.filed.empty());

    world.runFor(Seconds(0.3));
    controller->handleImHere();
    EXPECT_EQ(lastFrame(), "0C 01 02 " + idBytes(id));
    EXPECT_EQ(logs.notes.back(), "# heads-up: still at my Mac (Mac card)");
    EXPECT_EQ(learning.feedback, (std::vector<std::pair<std::uint16_t, LockVerdict>>{{100, LockVerdict::mistake}}));
    EXPECT_EQ(engineRecords.back(), DebugLogRecord::Kind::stillHere);
    EXPECT_EQ(cardLines(), (std::vector<std::string>{"card: show (may lock soon, iPhone moving)", "card: hide"}));
}

TEST_F(HeadsUpCardTest, APressWithNoWarningOutFilesNothingButTellsTheEngine) {
    phoneTakes = false;
    armNear();
    showCard();
    world.runFor(Seconds(0.6));
    const auto attempts = headsUps.size();
    controller->handleImHere();
    EXPECT_EQ(logs.notes.back(), "# heads-up: still at my Mac (Mac card), no warning had gone out");
    EXPECT_TRUE(learning.filed.empty());
    EXPECT_TRUE(learning.feedback.empty());
    EXPECT_EQ(engineRecords.back(), DebugLogRecord::Kind::stillHere);
    EXPECT_FALSE(window.showing());
    EXPECT_EQ(headsUps.size(), attempts);

    // The heads-up times are cleared: the signal has to stay under the warning level for a
    // second again before the next attempt.
    world.runFor(Seconds(0.4));
    monitor.handle(Event::rssi(-72));
    tick();
    EXPECT_EQ(headsUps.size(), attempts);
    world.runFor(Seconds(1));
    monitor.handle(Event::rssi(-72));
    tick();
    EXPECT_EQ(headsUps.size(), attempts + 1);
}

}  // namespace
